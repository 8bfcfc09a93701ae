#pragma once

#include "Auth/HTTPTransport.h"
#include "Auth/OAuthError.h"
#include "Platform/Clock.h"

#include <functional>
#include <stop_token>
#include <string>

namespace corvane {

// The request loop the REST clients of the providers share: a bearer token from the token
// function, one forced refresh on a 401 (at once, without a wait, and forced on every later
// attempt of the call), and resends of the answers the provider calls retryable after
// `retryDelay(attempt)` until `maxRetries` resends are used up. What an answer means is the
// provider's: its Rules turn every failure into its own error. Transport failures pass through
// unchanged and are never resent. No redirect is followed: a 3xx answer goes to the rules like any
// other failure. Blocks the calling thread; safe from any thread.
class BearerPipeline {
public:
    // An access token; `force` asks for a fresh one even when the held one looks valid.
    using TokenFunction = std::function<std::string(bool force, std::stop_token stop)>;
    // Waits before a resend; `attempt` counts the resends made so far (0 before the first).
    using RetryDelay = std::function<void(int attempt, std::stop_token stop)>;

    class Rules {
    public:
        virtual ~Rules() = default;
        // Throws the provider's error for a failure of the token function; returning lets the
        // failure pass unchanged.
        virtual void tokenFailed(const OAuthError& error) const = 0;
        // A 401 after the forced refresh.
        [[noreturn]] virtual void unauthorized() const = 0;
        // For an answer outside 2xx and 401: true when it may be sent again, else throws.
        virtual bool retryable(const URLResponse& response) const = 0;
        // A retryable answer with no resend left.
        [[noreturn]] virtual void exhausted(const URLResponse& response) const = 0;
    };

    BearerPipeline(HTTPTransport http, TokenFunction token, int maxRetries, RetryDelay retryDelay);

    // The body of the final 2xx answer. `request` carries no Authorization header yet.
    std::string send(URLRequest request, const Rules& rules, std::stop_token stop) const;

    // 500, 502, 503 and 504: the server may answer the same request next time.
    static bool isTransientServerStatus(int status);
    // `first` doubled per attempt up to `doublings` times; nothing for a negative attempt.
    static Clock::Duration backoff(Clock::Duration first, int doublings, int attempt);
    // Sleeps `delay(attempt)` on `clock`, which must outlive the function; a stop ends the sleep
    // early and the next send then fails as cancelled.
    static RetryDelay sleepingOn(const Clock& clock, std::function<Clock::Duration(int attempt)> delay);

private:
    HTTPTransport http_;
    TokenFunction token_;
    int maxRetries_;
    RetryDelay retryDelay_;
};

}  // namespace corvane
