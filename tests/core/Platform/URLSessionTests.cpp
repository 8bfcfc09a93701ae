/*
 * Runs URLSession against a stub HTTPS server on loopback and checks what is sent, what comes back
 * and which URLError code a failure maps to. The fixture pairs test certificates with a session
 * that trusts their authority. Each test gives a handler to its own stub, performs requests, then
 * compares the response, the requests the stub recorded, or the code that failureOf caught. The
 * cancellation test also depends on a fixed order between threads, kept by two flags under one
 * mutex.
 */
#include "LoopbackPorts.h"
#include "Platform/URLError.h"
#include "Platform/URLSession.h"

#include "HttpsStubServer.h"
#include "TestCertificates.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <future>
#include <mutex>
#include <optional>

namespace corvane {
namespace {

using testing::HttpsStubServer;
using testing::TestCertificates;

// Turns the thrown URLError into its code so that tests can compare it. A request that succeeds
// records a test failure before unknown is returned, so it cannot pass unnoticed; other exception
// types go through to gtest.
URLError::Code failureOf(const URLSession& session, const URLRequest& request, std::stop_token stop = {})
{
    try {
        session.perform(request, std::move(stop));
    } catch (const URLError& error) {
        return error.code();
    }
    ADD_FAILURE() << "no URLError for " << request.url;
    return URLError::Code::unknown;
}

class URLSessionTest : public ::testing::Test {
protected:
    // Declared before session because members are initialised in that order and session reads the
    // authority file.
    TestCertificates certificates;
    URLSession session{certificates.authorityFile().string()};
};

TEST_F(URLSessionTest, anErrorStatusIsAnAnswerWithItsBody)
{
    HttpsStubServer server(certificates,
        [](const HttpsStubServer::Request&) { return HttpsStubServer::json(401, R"({"error":"invalid_token"})"); });
    URLRequest request;
    request.method = "POST";
    request.url = server.url("/token");
    request.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
    request.body = "a=1&b=2";

    const URLResponse response = session.perform(request);

    EXPECT_EQ(response.status, 401);
    EXPECT_EQ(response.body, R"({"error":"invalid_token"})");
    const auto received = server.requests();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].method, "POST");
    EXPECT_EQ(received[0].target, "/token");
    EXPECT_EQ(received[0].header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(received[0].body, "a=1&b=2");
    EXPECT_EQ(received[0].header("Cookie"), "");
}

// Sends DELETE and POST without a body and PUT with one, none of them naming a Content-Type, so a
// default added by the client would show up at the stub.
TEST_F(URLSessionTest, sendsOnlyTheHeadersTheRequestNames)
{
    HttpsStubServer server(certificates, [](const HttpsStubServer::Request&) { return HttpsStubServer::json(204, ""); });
    for (const char* method : {"DELETE", "POST", "PUT"}) {
        URLRequest request;
        request.method = method;
        request.url = server.url("/labels/Label_1");
        request.body = std::string(method) == "PUT" ? "{}" : "";
        session.perform(request);
    }

    const auto received = server.requests();
    ASSERT_EQ(received.size(), 3u);
    for (const auto& request : received) {
        EXPECT_EQ(request.header("Content-Type"), "") << request.method;
    }
    EXPECT_EQ(received[0].method, "DELETE");
    EXPECT_EQ(received[2].body, "{}");
}

TEST_F(URLSessionTest, followsRedirectsOnlyToHttps)
{
    std::string target;
    // Captured by reference because the redirect target needs the server's port, known only after
    // construction, and changes between requests.
    HttpsStubServer server(certificates, [&target](const HttpsStubServer::Request& request) {
        if (request.target == "/final") {
            return HttpsStubServer::Response{200, {}, "done"};
        }
        return HttpsStubServer::Response{302, {{"Location", target}}, ""};
    });
    URLRequest request;
    request.url = server.url("/start");

    target = server.url("/final");
    EXPECT_EQ(session.perform(request).body, "done");

    // The http target names the stub's own port, so the expected code shows a refusal by scheme,
    // not an unreachable host.
    for (const std::string& refused : {"http://127.0.0.1:" + std::to_string(server.port()) + "/final",
             std::string("ftp://127.0.0.1/final"), std::string("file:///etc/passwd")}) {
        target = refused;
        EXPECT_EQ(failureOf(session, request), URLError::Code::unsupportedURL) << refused;
    }

    request.url = "http://127.0.0.1:" + std::to_string(server.port()) + "/final";
    EXPECT_EQ(failureOf(session, request), URLError::Code::unsupportedURL);
}

TEST_F(URLSessionTest, connectionFailuresAndUntrustedServersMapToTheirCodes)
{
    URLRequest request;
    request.url = "https://127.0.0.1:" + std::to_string(testing::freePort("127.0.0.1")) + "/token";
    EXPECT_EQ(failureOf(session, request), URLError::Code::cannotConnectToHost);

    HttpsStubServer server(certificates, [](const HttpsStubServer::Request&) { return HttpsStubServer::Response{}; });
    request.url = server.url("/token");
    // Neither the system's roots nor another authority vouch for the test certificate.
    TestCertificates other;
    for (const URLSession& stranger : {URLSession(), URLSession(other.authorityFile().string())}) {
        const URLError::Code code = failureOf(stranger, request);
        EXPECT_TRUE(
            code == URLError::Code::serverCertificateUntrusted || code == URLError::Code::secureConnectionFailed)
            << static_cast<int>(code);
    }
    // The handshake fails before any HTTP is exchanged, so neither stranger leaves a request at
    // the stub.
    EXPECT_TRUE(server.requests().empty());

    request.url = "https://127.0.0.1:" + std::to_string(server.port()) + "/token";
    // The CR LF would end this header line and begin a second header, so the request has to fail.
    request.headers = {{"Authorization", "Bearer a\r\nX-Injected: 1"}};
    EXPECT_EQ(failureOf(session, request), URLError::Code::badURL);
}

TEST_F(URLSessionTest, bodiesAreCapped)
{
    HttpsStubServer server(certificates, [](const HttpsStubServer::Request& request) {
        HttpsStubServer::Response response;
        response.endless = request.target == "/endless";
        response.body = std::string(4096, 'y');
        return response;
    });
    URLRequest request;
    request.maximumResponseBytes = 1024;

    request.url = server.url("/endless");
    EXPECT_EQ(failureOf(session, request), URLError::Code::dataLengthExceedsMaximum);
    request.url = server.url("/sized");
    EXPECT_EQ(failureOf(session, request), URLError::Code::dataLengthExceedsMaximum);
    // The cap is inclusive: 4096 bytes pass at 4096, while the same body failed at 1024.
    request.maximumResponseBytes = 4096;
    EXPECT_EQ(session.perform(request).body.size(), 4096u);
}

TEST_F(URLSessionTest, aStopCancelsTheRequest)
{
    std::mutex mutex;
    std::condition_variable changed;
    bool arrived = false;
    bool released = false;
    // The handler holds back its answer until released, so the request cannot finish by itself
    // before the stop. The flags it captures are declared before the server and so outlive it.
    HttpsStubServer server(certificates, [&](const HttpsStubServer::Request&) {
        std::unique_lock lock(mutex);
        arrived = true;
        changed.notify_all();
        changed.wait(lock, [&] { return released; });
        return HttpsStubServer::Response{};
    });
    URLRequest request;
    request.url = server.url("/slow");
    std::stop_source stop;
    auto outcome = std::async(std::launch::async, [&] { return failureOf(session, request, stop.get_token()); });
    {
        std::unique_lock lock(mutex);
        // Waiting for arrived makes sure that the stop meets a request in flight, not one that has
        // yet to start.
        changed.wait(lock, [&] { return arrived; });
    }
    stop.request_stop();
    // The handler is still blocked here, so the result has to come from the stop. Releasing it
    // first could let the reply win.
    EXPECT_EQ(outcome.get(), URLError::Code::cancelled);
    {
        std::lock_guard guard(mutex);
        released = true;
    }
    changed.notify_all();
}

}  // namespace
}  // namespace corvane
