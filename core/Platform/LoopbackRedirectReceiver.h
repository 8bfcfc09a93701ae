#pragma once

#include "Platform/UniqueFd.h"
#include "Platform/WakeEvent.h"

#include "Platform/Clock.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>

namespace corvane {

// The one-shot HTTP listener that receives an OAuth redirect in the browser (RFC 8252 section 7.3):
// it listens on 127.0.0.1 only, on a port the system picks, answers exactly one GET of
// `path` with `page`, and keeps that request's URL for waitForRedirect(). Requests for any other
// path get a 404 and change nothing. It reads the request line only and judges nothing in the
// query: checking the state is the caller's task.
class LoopbackRedirectReceiver {
public:
    static constexpr std::string_view path = "/oauth2redirect";

    // Binds and starts listening on a thread of its own. Throws std::system_error when the socket
    // cannot be set up.
    LoopbackRedirectReceiver(const Clock& clock, std::string page);
    ~LoopbackRedirectReceiver();
    LoopbackRedirectReceiver(const LoopbackRedirectReceiver&) = delete;
    LoopbackRedirectReceiver& operator=(const LoopbackRedirectReceiver&) = delete;

    std::uint16_t port() const noexcept { return port_; }
    // "http://127.0.0.1:PORT/oauth2redirect".
    std::string redirectURI() const;

    // Blocks until the redirect has come and returns its full URL ("http://127.0.0.1:PORT/oauth2redirect?…").
    // Throws URLError timedOut when the clock reaches `deadline` first, CancellationError when `stop`
    // is requested first, URLError cannotLoadFromNetwork when the listener failed.
    std::string waitForRedirect(Clock::TimePoint deadline, std::stop_token stop);

    // Stops listening and waits for the thread. Later calls of waitForRedirect() still return a
    // redirect that came before.
    void cancel();

private:
    struct Connection;

    void run(std::stop_token stop);
    // The redirect's URL when this request is the one; answers the browser either way.
    std::optional<std::string> answer(const Connection& connection, std::string_view request) const;

    const Clock& clock_;
    const std::string page_;
    UniqueFd listener_;
    WakeEvent wake_;
    std::uint16_t port_ = 0;

    std::mutex mutex_;
    std::condition_variable_any changed_;
    std::optional<std::string> redirect_;
    bool failed_ = false;

    // Last, so it stops before the descriptors close.
    std::jthread thread_;
};

}  // namespace corvane
