/*
 * Drives a LoopbackRedirectReceiver over real sockets, with a manual clock in place of real time.
 * SetUp starts listening with a predicate that accepts targets containing "state=xyz", and the
 * helpers then play the browser: get builds a request, roundTrip sends it and collects the answer,
 * connectTo opens the socket. Once a matching request has been answered, waitForRedirect hands
 * back the full redirect URI. The deadline and stop tests instead start the wait on a second
 * thread, and let it register with the clock before they move time or request the stop.
 */
#include "Platform/CancellationError.h"
#include "Platform/LoopbackRedirectReceiver.h"
#include "Platform/URLError.h"

#include "ManualClock.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <future>
#include <optional>
#include <string>
#include <vector>

namespace corvane {
namespace {

using namespace std::chrono_literals;

// A connected socket, or nothing when the connection is refused.
std::optional<int> connectTo(const char* address, std::uint16_t port)
{
    const int family = std::string(address).find(':') == std::string::npos ? AF_INET : AF_INET6;
    const int fd = socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int result = -1;
    if (family == AF_INET) {
        sockaddr_in peer{};
        peer.sin_family = AF_INET;
        peer.sin_port = htons(port);
        inet_pton(AF_INET, address, &peer.sin_addr);
        result = connect(fd, reinterpret_cast<sockaddr*>(&peer), sizeof peer);
    } else {
        sockaddr_in6 peer{};
        peer.sin6_family = AF_INET6;
        peer.sin6_port = htons(port);
        inet_pton(AF_INET6, address, &peer.sin6_addr);
        result = connect(fd, reinterpret_cast<sockaddr*>(&peer), sizeof peer);
    }
    if (result != 0) {
        // On failure the caller gets no descriptor, so the socket has to be closed here; on
        // success the caller owns it and must close it.
        close(fd);
        return std::nullopt;
    }
    return fd;
}

// Sends `request` and reads the answer until the receiver closes the connection.
std::string roundTrip(std::uint16_t port, const std::string& request)
{
    const auto fd = connectTo("127.0.0.1", port);
    if (!fd) {
        return "refused";
    }
    // MSG_NOSIGNAL turns a write to an already closed connection into an error return; without it
    // SIGPIPE would end the whole test process.
    send(*fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::string answer;
    char buffer[1024];
    // recv gives 0 once the receiver has closed and -1 on an error, and both end the loop. An
    // answer longer than 1024 bytes is gathered over several rounds.
    for (ssize_t count; (count = recv(*fd, buffer, sizeof buffer, 0)) > 0;) {
        answer.append(buffer, static_cast<std::size_t>(count));
    }
    close(*fd);
    return answer;
}

std::string get(std::uint16_t port, const std::string& target)
{
    return roundTrip(port, "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
}

class LoopbackRedirectReceiverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        receiver.listen([](std::string_view target) { return target.find("state=xyz") != std::string_view::npos; });
    }

    // The clock stands before the receiver and the deadline because members are built in
    // declaration order and both use it.
    testing::ManualClock clock;
    LoopbackRedirectReceiver receiver{clock, "<p>fertig</p>"};
    Clock::TimePoint deadline = clock.now() + 5min;
};

TEST_F(LoopbackRedirectReceiverTest, listensOnTheIPv4LoopbackAddressOnly)
{
    EXPECT_GT(receiver.port(), 0);
    EXPECT_EQ(receiver.redirectURI(), "http://127.0.0.1:" + std::to_string(receiver.port()) + "/oauth2redirect");
    for (const char* other : {"127.0.0.2", "::1"}) {
        const auto fd = connectTo(other, receiver.port());
        EXPECT_FALSE(fd.has_value()) << other;
        if (fd) {
            close(*fd);
        }
    }
}

TEST_F(LoopbackRedirectReceiverTest, answersOtherRequestsWith404AndWaitsForTheRedirect)
{
    const std::uint16_t port = receiver.port();
    EXPECT_NE(get(port, "/favicon.ico").find("404"), std::string::npos);
    // One letter more than the real path: a mere prefix comparison would take this for the
    // redirect.
    EXPECT_NE(get(port, "/oauth2redirectx?code=1").find("404"), std::string::npos);
    EXPECT_NE(roundTrip(port, "POST /oauth2redirect?code=1 HTTP/1.1\r\n\r\n").find("404"), std::string::npos);
    EXPECT_NE(roundTrip(port, "garbage\r\n\r\n").find("400"), std::string::npos);
    // 20000 bytes without a line end: the receiver has to give up by size, since the end of the
    // header never comes.
    EXPECT_NE(roundTrip(port, std::string(20000, 'a')).find("431"), std::string::npos);
    // The path without the awaited state, success or error, is not the redirect.
    EXPECT_NE(get(port, "/oauth2redirect?code=1&state=forged").find("400"), std::string::npos);
    EXPECT_NE(get(port, "/oauth2redirect?error=access_denied").find("400"), std::string::npos);
    // A connection that never sends a request must not hold up the browser's.
    const auto idle = connectTo("127.0.0.1", port);
    ASSERT_TRUE(idle.has_value());

    const std::string page = get(port, "/oauth2redirect?code=abc%2F1&state=xyz");
    // rfind from position 0 can match only at the very start, so this tests a prefix.
    EXPECT_EQ(page.rfind("HTTP/1.1 200", 0), 0u);
    EXPECT_NE(page.find("Cache-Control: no-store"), std::string::npos);
    EXPECT_NE(page.find("<p>fertig</p>"), std::string::npos);

    // The redirect arrived before this wait began, so the receiver must have kept it. "%2F" comes
    // back still escaped.
    EXPECT_EQ(receiver.waitForRedirect(deadline, {}),
        "http://127.0.0.1:" + std::to_string(port) + "/oauth2redirect?code=abc%2F1&state=xyz");
    close(*idle);
    // One redirect only: later requests find nobody listening.
    EXPECT_EQ(get(port, "/oauth2redirect?code=again"), "refused");
    EXPECT_EQ(receiver.waitForRedirect(deadline, {}).find("again"), std::string::npos);
}

TEST_F(LoopbackRedirectReceiverTest, stalledConnectionsCannotKeepTheBrowserOut)
{
    const std::uint16_t port = receiver.port();
    std::vector<int> stalled;
    // All 100 connections stay open until the redirect is in. A receiver that finished one
    // connection before serving the next would never reach the real request.
    for (int index = 0; index < 100; ++index) {
        const auto fd = connectTo("127.0.0.1", port);
        ASSERT_TRUE(fd.has_value());
        // Half of them start a request and never finish it.
        if (index % 2 == 0) {
            // 23 is the length of the text without its terminating null; no line end follows, so
            // the request stays incomplete.
            send(*fd, "GET /oauth2redirect?sta", 23, MSG_NOSIGNAL);
        }
        stalled.push_back(*fd);
    }
    const std::string page = get(port, "/oauth2redirect?state=xyz&code=c");
    EXPECT_EQ(page.rfind("HTTP/1.1 200", 0), 0u) << page;
    EXPECT_EQ(receiver.waitForRedirect(deadline, {}),
        "http://127.0.0.1:" + std::to_string(port) + "/oauth2redirect?state=xyz&code=c");
    for (const int fd : stalled) {
        close(fd);
    }
}

TEST_F(LoopbackRedirectReceiverTest, givesUpAtTheDeadline)
{
    auto outcome = std::async(std::launch::async, [&] { return receiver.waitForRedirect(deadline, {}); });
    // Makes sure the wait is already sleeping, so that the advance has to wake it.
    ASSERT_TRUE(clock.waitForWaiters(1));
    // This lands exactly on the deadline, which already counts as timed out.
    clock.advance(5min);
    try {
        // get rethrows in this thread what waitForRedirect threw in the other one.
        outcome.get();
        FAIL() << "no timeout";
    } catch (const URLError& error) {
        EXPECT_EQ(error.code(), URLError::Code::timedOut);
    }
}

TEST_F(LoopbackRedirectReceiverTest, aStopEndsTheWait)
{
    std::stop_source stop;
    auto outcome = std::async(std::launch::async, [&] { return receiver.waitForRedirect(deadline, stop.get_token()); });
    ASSERT_TRUE(clock.waitForWaiters(1));
    stop.request_stop();
    EXPECT_THROW(outcome.get(), CancellationError);
    receiver.cancel();
    EXPECT_EQ(get(receiver.port(), "/oauth2redirect?code=late"), "refused");
}

}  // namespace
}  // namespace corvane
