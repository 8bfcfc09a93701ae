#pragma once

#include "Platform/UniqueFd.h"
#include "Platform/WakeEvent.h"

#include "Platform/Clock.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>

namespace corvane {

// The one-shot HTTP listener that receives an OAuth redirect in the browser (RFC 8252 section 7.3):
// it listens on 127.0.0.1 only, on a port the system picks, and serves connections side by side
// until a GET of `path` that the caller's acceptance takes (the attempt's `state`, also on an
// error redirect), which it answers with `page` and keeps for waitForRedirect(). Any other
// request of `path` gets a 400, any other path a 404, and neither changes anything: a page that
// guesses the port cannot end the sign-in. Each connection has a short time to deliver its
// request, and when too many are open the oldest goes, so stalled connections cannot keep the
// browser's out.
class LoopbackRedirectReceiver {
public:
    static constexpr std::string_view path = "/oauth2redirect";

    // Whether the request for `path` with this target ("/oauth2redirect?…") is the redirect
    // awaited. Runs on the receiver's thread.
    using Acceptance = std::function<bool(std::string_view target)>;

    // Binds the port; connections wait in the backlog until listen(). Throws std::system_error
    // when the socket cannot be set up.
    LoopbackRedirectReceiver(const Clock& clock, std::string page);
    ~LoopbackRedirectReceiver();
    LoopbackRedirectReceiver(const LoopbackRedirectReceiver&) = delete;
    LoopbackRedirectReceiver& operator=(const LoopbackRedirectReceiver&) = delete;

    // Starts serving on a thread of its own. Called once.
    void listen(Acceptance accepts);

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
    // Set before the thread starts and only read by it.
    Acceptance accepts_;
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
