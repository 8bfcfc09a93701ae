/*
 * Builds requests to the Gmail API and translates failed answers into GmailError. request
 * assembles the address, limits and JSON body, then hands everything to the bearer pipeline, which
 * does the sending and resending. The pipeline calls back into GmailRules to learn whether an
 * answer is worth another try or which error to throw. For that the rules read the error body
 * through reason, because the status alone doesn't settle a 403.
 */
#include "Providers/Gmail/GmailAPI.h"

#include "Auth/URLQuery.h"
#include "Coding/JsonCodingError.h"
#include "Providers/Gmail/GmailError.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>

namespace corvane {

namespace {

constexpr auto requestTimeout = std::chrono::seconds(60);
constexpr auto firstBackoff = std::chrono::milliseconds(500);
constexpr int lastDoubling = 5;

bool isRateReason(const std::optional<std::string>& reason)
{
    return reason
        && std::find(std::begin(GmailAPI::rateReasons), std::end(GmailAPI::rateReasons), *reason)
        != std::end(GmailAPI::rateReasons);
}

// What Gmail's answers mean: 403 carries a reason that says "slow down" or "no permission".
class GmailRules final : public BearerPipeline::Rules {
public:
    // Only a revoked grant becomes a Gmail error here. For other kinds this returns, and the
    // pipeline rethrows the original OAuthError.
    void tokenFailed(const OAuthError& error) const override
    {
        if (error.kind() == OAuthError::Case::revoked) {
            throw GmailError::unauthorized();
        }
    }

    [[noreturn]] void unauthorized() const override { throw GmailError::unauthorized(); }

    bool retryable(const URLResponse& response) const override
    {
        const int status = response.status;
        if (status == 403) {
            std::optional<std::string> why = GmailAPI::reason(response.body);
            if (why == "insufficientPermissions") {
                throw GmailError::unauthorized();
            }
            // A 403 with no readable reason also lands here and fails at once; it is resent only
            // when the body names a known rate reason.
            if (!isRateReason(why)) {
                throw GmailError::server(status, std::move(why));
            }
            return true;
        }
        if (status == 404) {
            throw GmailError::notFound();
        }
        if (status != 429 && !BearerPipeline::isTransientServerStatus(status)) {
            throw GmailError::server(status, GmailAPI::reason(response.body));
        }
        return true;
    }

    [[noreturn]] void exhausted(const URLResponse& response) const override
    {
        // A 403 gets this far only after retryable has accepted its reason as a rate limit, so it
        // can be reported like a 429.
        if (response.status == 429 || response.status == 403) {
            throw GmailError::rateLimited();
        }
        throw GmailError::server(response.status, GmailAPI::reason(response.body));
    }
};

}  // namespace

const std::vector<std::string>& GmailAPI::metadataHeaders()
{
    static const std::vector<std::string> names{"From", "To", "Cc", "Bcc", "Reply-To", "Subject", "Date", "Message-ID",
        "In-Reply-To", "References", "List-Unsubscribe", "List-Unsubscribe-Post"};
    return names;
}

// The clock is used only when no retry delay is passed. In that case the pipeline keeps a pointer
// to it, so it must outlive this object.
GmailAPI::GmailAPI(HTTPTransport http, int maxRetries, std::optional<RetryDelay> retryDelay, TokenFunction token,
    const Clock& clock, std::string base)
    : base_(std::move(base))
    , pipeline_(std::move(http), std::move(token), maxRetries,
          retryDelay ? std::move(*retryDelay) : BearerPipeline::sleepingOn(clock, &GmailAPI::backoff))
{
}

Clock::Duration GmailAPI::backoff(int attempt)
{
    return BearerPipeline::backoff(firstBackoff, lastDoubling, attempt);
}

// Prefers the reason of the first entry in the error list and falls back to the error's status,
// which may be absent as well. A body that can't be read as an error record gives nothing, so
// callers must cope with an unknown reason.
std::optional<std::string> GmailAPI::reason(std::string_view body)
{
    const std::optional<GmailErrorEnvelope> envelope = readGmailRecord<GmailErrorEnvelope>(body);
    if (!envelope || !envelope->error) {
        return std::nullopt;
    }
    const GmailErrorEnvelope::Inner& error = *envelope->error;
    if (error.errors && !error.errors->empty() && error.errors->front().reason) {
        return error.errors->front().reason;
    }
    return error.status;
}

// Segments that can't be escaped into a path are reported as not found, before any request is
// made.
std::string GmailAPI::path(std::initializer_list<std::string_view> segments)
{
    std::optional<std::string> joined = URLQuery::escapedPath(segments);
    if (!joined) {
        throw GmailError::notFound();
    }
    return std::move(*joined);
}

std::string GmailAPI::request(const std::string& method, const std::string& path, const Query& query,
    const nlohmann::json* body, std::stop_token stop, std::optional<std::size_t> largestAnswer) const
{
    URLRequest request;
    request.method = method;
    if (largestAnswer) {
        // Taking the smaller value means a caller can tighten the transport's default size limit
        // but never raise it.
        request.maximumResponseBytes = std::min(request.maximumResponseBytes, *largestAnswer);
    }
    // URLQuery escapes "+" too: Google reads a bare "+" in a query as a space.
    request.url = base_ + path + (query.empty() ? std::string() : "?" + URLQuery::build(query));
    request.timeout = requestTimeout;
    // A null body sends neither content nor a Content-Type header. The text is produced before the
    // pipeline starts, so an encoding failure throws without contacting the server.
    if (body) {
        try {
            request.body = body->dump();
        } catch (const nlohmann::json::exception&) {
            // Only text that is not UTF-8 fails here; the error names no part of the body.
            throw JsonCodingError(JsonCodingError::Reason::invalidUtf8, "the request body is not UTF-8");
        }
        request.headers.emplace_back("Content-Type", "application/json");
    }

    // The rules hold no state, so one shared object serves all calls, from different threads too.
    static const GmailRules rules;
    return pipeline_.send(std::move(request), rules, std::move(stop));
}

}  // namespace corvane
