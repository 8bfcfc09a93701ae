// The one-click POST against a loopback HTTPS server trusted through a test root. The server is on
// 127.0.0.1, so these sessions allow loopback; the last test keeps the program's own rule and
// shows that it never reaches the server.
#include "Automation/OneClickUnsubscriber.h"
#include "Automation/UnsubscribeError.h"
#include "Platform/URLError.h"

#include "HttpsStubServer.h"
#include "TestCertificates.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace corvane {
namespace {

using testing::HttpsStubServer;
using testing::TestCertificates;

class OneClickUnsubscriberTest : public ::testing::Test {
protected:
    OneClickUnsubscriber client(std::function<bool(const IPAddress&)> allowAddress)
    {
        return OneClickUnsubscriber::over(std::make_shared<const URLSession>(
            certificates.authorityFile().string(), OneClickUnsubscriber::policy(std::move(allowAddress))));
    }

    // Any loopback address, nothing else: the test server's own.
    OneClickUnsubscriber loopbackClient()
    {
        return client([](const IPAddress& address) { return !address.isV6 && address.bytes[0] == 127; });
    }

    std::optional<UnsubscribeError> failure(const OneClickUnsubscriber& unsubscriber, const std::string& url)
    {
        try {
            unsubscriber.unsubscribe(url);
        } catch (const UnsubscribeError& error) {
            return error;
        }
        return std::nullopt;
    }

    HttpsStubServer::Response answer(int status)
    {
        HttpsStubServer::Response response{.status = status};
        if (status == 302) {
            response.headers = {{"Location", server.url("/elsewhere")}};
        }
        return response;
    }

    TestCertificates certificates;
    int status = 204;
    HttpsStubServer server{certificates, [this](const HttpsStubServer::Request&) { return answer(status); }};
};

TEST_F(OneClickUnsubscriberTest, postsTheFixedFormAndNothingOfOurs)
{
    loopbackClient().unsubscribe(server.url("/u/42?list=news"));

    const auto received = server.requests();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].method, "POST");
    EXPECT_EQ(received[0].target, "/u/42?list=news");
    EXPECT_EQ(received[0].body, "List-Unsubscribe=One-Click");
    EXPECT_EQ(received[0].header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(received[0].header("Content-Length"), "26");
    for (const char* absent : {"Cookie", "Authorization", "Referer"}) {
        EXPECT_EQ(received[0].header(absent), "") << absent;
    }
}

TEST_F(OneClickUnsubscriberTest, anAnswerOutside2xxFailsWithItsStatusAndARedirectIsNotFollowed)
{
    for (const int answered : {302, 404, 500}) {
        status = answered;
        EXPECT_EQ(failure(loopbackClient(), server.url("/u")), UnsubscribeError::server(answered)) << answered;
    }
    const auto received = server.requests();
    ASSERT_EQ(received.size(), 3u);
    for (const auto& request : received) {
        EXPECT_EQ(request.target, "/u");
    }
}

TEST_F(OneClickUnsubscriberTest, refusesWithoutARequestWhatIsNotAPlainHttpsURL)
{
    const std::string port = std::to_string(server.port());
    for (const std::string& url : {"http://127.0.0.1:" + port + "/u", std::string("mailto:leave@list.example"),
             "https://user:secret@127.0.0.1:" + port + "/u", std::string("not a url")}) {
        EXPECT_EQ(failure(loopbackClient(), url), UnsubscribeError::notAvailable()) << url;
    }
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(OneClickUnsubscriberTest, theProgramsRuleRefusesAPrivateAddressWithoutARequest)
{
    const OneClickUnsubscriber publicOnly = client([](const IPAddress& address) { return address.isPublic(); });
    for (const std::string host : {"127.0.0.1", "localhost"}) {
        try {
            publicOnly.unsubscribe("https://" + host + ":" + std::to_string(server.port()) + "/u");
            ADD_FAILURE() << host << " was posted to";
        } catch (const URLError& error) {
            EXPECT_EQ(error.code(), URLError::Code::cannotConnectToHost) << host;
        }
    }
    EXPECT_TRUE(server.requests().empty());
}

}  // namespace
}  // namespace corvane
