/*
 * Runs whole sign-in attempts against the real loopback listener, with a small socket client in
 * the browser's place. The openURL callback receives the authorization URL, takes the redirect
 * address and state from it, and sends the redirect itself. Deadlines run on a manual clock, so
 * the timeout case needs no real waiting. Attempts that have to block run on a second thread, and
 * the test thread acts only once they are waiting.
 */
#include "Auth/OAuthError.h"
#include "Auth/URLQuery.h"
#include "Auth/WebAuthenticationSession.h"

#include "ManualClock.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <future>
#include <string>
#include <vector>

namespace corvane {
namespace {

using namespace std::chrono_literals;

// What the browser does with a redirect to the loopback address: one GET, answer read to the end.
std::string browse(const std::string& url)
{
    const std::string prefix = "http://127.0.0.1:";
    const std::size_t pathStart = url.find('/', prefix.size());
    const auto port = static_cast<std::uint16_t>(std::stoi(url.substr(prefix.size(), pathStart - prefix.size())));
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(port);
    peer.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&peer), sizeof peer) != 0) {
        close(fd);
        // A marker instead of an answer, which lets a case check that nobody listens on the port
        // any more.
        return "refused";
    }
    const std::string request = "GET " + url.substr(pathStart) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    // Without MSG_NOSIGNAL, writing to a connection the listener has already closed would raise
    // SIGPIPE and end the test process.
    send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::string answer;
    char buffer[1024];
    // The length of the answer is not parsed: reading ends when recv gives 0, so the listener has
    // to close the connection after its page.
    for (ssize_t count; (count = recv(fd, buffer, sizeof buffer, 0)) > 0;) {
        answer.append(buffer, static_cast<std::size_t>(count));
    }
    close(fd);
    return answer;
}

class WebAuthenticationSessionTest : public ::testing::Test {
protected:
    // Runs an attempt that is expected to fail and returns its error for comparison. If it
    // succeeds, the failure is recorded and a network error is returned that equals none of the
    // expected ones.
    OAuthError failure(const WebAuthenticationSession::OpenURL& openURL, std::stop_token stop = {})
    {
        try {
            WebAuthenticationSession::authorize(provider, std::nullopt, openURL, clock, clock.now() + 5min, stop);
        } catch (const OAuthError& error) {
            return error;
        }
        ADD_FAILURE() << "no OAuthError";
        return OAuthError::network("none");
    }

    // Time stands still unless a case advances it, so the five-minute deadline cannot pass by
    // itself.
    testing::ManualClock clock;
    OAuthProvider provider = OAuthProvider::google("client");
};

TEST_F(WebAuthenticationSessionTest, returnsTheCodeOfTheRedirectWithItsState)
{
    std::string page;
    std::string redirectURI;
    const auto grant = WebAuthenticationSession::authorize(provider, "anna@example.com",
        [&](const std::string& url) {
            const auto items = URLQuery::items(url);
            redirectURI = URLQuery::value(items, "redirect_uri").value_or("");
            // browse returns only after the whole answer is read, so the listener must already be
            // serving while openURL is still running. The code is sent percent-encoded: %2F has to
            // come back as the slash in 4/0Ab.
            page = browse(redirectURI + "?state=" + URLQuery::value(items, "state").value_or("") + "&code=4%2F0Ab");
        },
        clock, clock.now() + 5min, {});

    EXPECT_EQ(grant.code, "4/0Ab");
    EXPECT_EQ(grant.request.provider.redirectURI, redirectURI);
    // A match looked for at position 0 only, which means that the address starts with this text.
    EXPECT_EQ(redirectURI.rfind("http://127.0.0.1:", 0), 0u);
    EXPECT_NE(page.find("200 OK"), std::string::npos);
    EXPECT_NE(page.find(WebAuthenticationSession::defaultPage), std::string::npos);
}

// Another page may find the port and send a redirect of its own; only the attempt's state,
// on a code or on an error, ends the wait.
TEST_F(WebAuthenticationSessionTest, waitsForTheRedirectWithItsStateAndEndsOnDeadlineOrStop)
{
    std::vector<std::string> pages;
    const auto grant = WebAuthenticationSession::authorize(provider, std::nullopt,
        [&](const std::string& url) {
            const auto items = URLQuery::items(url);
            const std::string redirectURI = URLQuery::value(items, "redirect_uri").value_or("");
            const std::string state = URLQuery::value(items, "state").value_or("");
            // A code with a wrong state, then an error with no state: each gets a 400 and leaves
            // the attempt waiting for the third redirect.
            pages.push_back(browse(redirectURI + "?state=forged&code=forged"));
            pages.push_back(browse(redirectURI + "?error=access_denied"));
            pages.push_back(browse(redirectURI + "?state=" + state + "&code=real"));
        },
        clock, clock.now() + 5min, {});
    EXPECT_EQ(grant.code, "real");
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_NE(pages[0].find("400"), std::string::npos);
    EXPECT_NE(pages[1].find("400"), std::string::npos);
    EXPECT_NE(pages[2].find("200 OK"), std::string::npos);

    // A refusal that carries the right state ends the attempt, and access_denied is reported as a
    // cancellation.
    EXPECT_EQ(failure([](const std::string& url) {
        const auto items = URLQuery::items(url);
        browse(URLQuery::value(items, "redirect_uri").value_or("") + "?error=access_denied&state="
            + URLQuery::value(items, "state").value_or(""));
    }),
        OAuthError::cancelled());

    auto late = std::async(std::launch::async, [this] { return failure([](const std::string&) {}); });
    // The attempt computes its deadline from the clock on its own thread. Advancing before it
    // waits could set the deadline five minutes after the new time, and late.get() would then
    // block for good.
    ASSERT_TRUE(clock.waitForWaiters(1));
    clock.advance(5min);
    EXPECT_EQ(late.get(), OAuthError::network("-1001"));

    std::stop_source stop;
    std::string redirectURI;
    auto stopped = std::async(std::launch::async, [&] {
        return failure(
            [&](const std::string& url) {
                // Written on the attempt's thread and read on the test thread only after
                // stopped.get(), which orders the two accesses.
                redirectURI = URLQuery::value(URLQuery::items(url), "redirect_uri").value_or("");
            },
            stop.get_token());
    });
    ASSERT_TRUE(clock.waitForWaiters(1));
    stop.request_stop();
    EXPECT_EQ(stopped.get(), OAuthError::cancelled());
    // The listener is gone with the attempt.
    EXPECT_EQ(browse(redirectURI + "?code=late"), "refused");
}

}  // namespace
}  // namespace corvane
