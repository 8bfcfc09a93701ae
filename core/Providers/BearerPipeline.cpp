/*
 * Sends a request with a bearer token and repeats it while the provider's rules allow. Each round
 * asks for a token, sends, and then returns the body, refreshes the token, waits or throws through
 * the rules. The refresh and the counted resends are tracked separately, in local variables of the
 * call.
 */
#include "Providers/BearerPipeline.h"

#include <algorithm>

namespace corvane {

namespace {

void authorize(URLRequest& request, const std::string& token)
{
    // The same request object is sent again on each round, so the earlier token must go before the
    // new one is added.
    std::erase_if(request.headers, [](const auto& header) { return header.first == "Authorization"; });
    request.headers.emplace_back("Authorization", "Bearer " + token);
}

}  // namespace

BearerPipeline::BearerPipeline(HTTPTransport http, TokenFunction token, int maxRetries, RetryDelay retryDelay)
    : http_(std::move(http))
    , token_(std::move(token))
    , maxRetries_(maxRetries)
    , retryDelay_(std::move(retryDelay))
{
}

std::string BearerPipeline::send(URLRequest request, const Rules& rules, std::stop_token stop) const
{
    // An API answers from its own host: what a redirect leads to is nobody's answer to this
    // request, so the 3xx itself goes to the rules as the server fault it is.
    request.followRedirects = false;
    int attempt = 0;
    bool refreshed = false;
    while (true) {
        try {
            authorize(request, token_(refreshed, stop));
        } catch (const OAuthError& error) {
            rules.tokenFailed(error);
            throw;
        }
        URLResponse response = http_.send(request, stop);
        if (response.status >= 200 && response.status <= 299) {
            return std::move(response.body);
        }
        if (response.status == 401) {
            if (refreshed) {
                rules.unauthorized();
            }
            refreshed = true;
            // This round doesn't raise the attempt count. With maxRetries_ at 3, a call can send
            // five times: the first, one after a 401, and three resends.
            continue;
        }
        // The rules are asked first, so a permanent failure throws its own error even when no
        // resend is left.
        if (!rules.retryable(response) || attempt >= maxRetries_) {
            rules.exhausted(response);
        }
        retryDelay_(attempt, stop);
        ++attempt;
    }
}

bool BearerPipeline::isTransientServerStatus(int status)
{
    return status == 500 || status == 502 || status == 503 || status == 504;
}

Clock::Duration BearerPipeline::backoff(Clock::Duration first, int doublings, int attempt)
{
    if (attempt < 0) {
        return Clock::Duration::zero();
    }
    // The cap also keeps the shift small. With 500 ms and 5 doublings, attempt 0 waits 500 ms, and
    // attempt 5 or later waits 16 s.
    return first * (1 << std::min(attempt, doublings));
}

BearerPipeline::RetryDelay BearerPipeline::sleepingOn(const Clock& clock, std::function<Clock::Duration(int)> delay)
{
    return [clock = &clock, delay = std::move(delay)](int attempt, std::stop_token stop) {
        clock->sleepFor(delay(attempt), std::move(stop));
    };
}

}  // namespace corvane
