#include "Providers/Gmail/GmailAPI.h"

#include "Auth/OAuthError.h"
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

bool isRetryableServerStatus(int status)
{
    return status == 500 || status == 502 || status == 503 || status == 504;
}

void authorize(URLRequest& request, const std::string& token)
{
    std::erase_if(request.headers, [](const auto& header) { return header.first == "Authorization"; });
    request.headers.emplace_back("Authorization", "Bearer " + token);
}

}  // namespace

const std::vector<std::string>& GmailAPI::metadataHeaders()
{
    static const std::vector<std::string> names{"From", "To", "Cc", "Bcc", "Reply-To", "Subject", "Date", "Message-ID",
        "In-Reply-To", "References", "List-Unsubscribe", "List-Unsubscribe-Post"};
    return names;
}

GmailAPI::GmailAPI(HTTPTransport http, int maxRetries, std::optional<RetryDelay> retryDelay, TokenFunction token,
    const Clock& clock, std::string base)
    : base_(std::move(base))
    , http_(std::move(http))
    , token_(std::move(token))
    , maxRetries_(maxRetries)
    , retryDelay_(retryDelay ? std::move(*retryDelay) : RetryDelay([clock = &clock](int attempt, std::stop_token stop) {
        // A stop ends the wait early; the next send then fails as cancelled.
        clock->sleepFor(backoff(attempt), std::move(stop));
    }))
{
}

Clock::Duration GmailAPI::backoff(int attempt)
{
    if (attempt < 0) {
        return Clock::Duration::zero();
    }
    return firstBackoff * (1 << std::min(attempt, lastDoubling));
}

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

std::string GmailAPI::path(std::initializer_list<std::string_view> segments)
{
    std::string joined;
    for (const std::string_view segment : segments) {
        if (segment.empty() || segment == "." || segment == "..") {
            throw GmailError::notFound();
        }
        if (!joined.empty()) {
            joined += '/';
        }
        joined += URLQuery::escapedPathSegment(segment);
    }
    return joined;
}

std::string GmailAPI::request(const std::string& method, const std::string& path, const Query& query,
    const nlohmann::json* body, std::stop_token stop) const
{
    URLRequest request;
    request.method = method;
    // URLQuery escapes "+" too: Google reads a bare "+" in a query as a space.
    request.url = base_ + path + (query.empty() ? std::string() : "?" + URLQuery::build(query));
    request.timeout = requestTimeout;
    if (body) {
        try {
            request.body = body->dump();
        } catch (const nlohmann::json::exception&) {
            // Only text that is not UTF-8 fails here; the error names no part of the body.
            throw JsonCodingError(JsonCodingError::Reason::invalidUtf8, "the request body is not UTF-8");
        }
        request.headers.emplace_back("Content-Type", "application/json");
    }

    int attempt = 0;
    bool refreshed = false;
    while (true) {
        try {
            authorize(request, token_(refreshed, stop));
        } catch (const OAuthError& error) {
            if (error.kind() == OAuthError::Case::revoked) {
                throw GmailError::unauthorized();
            }
            throw;
        }
        URLResponse response = http_.send(request, stop);
        const int status = response.status;
        if (status >= 200 && status <= 299) {
            return std::move(response.body);
        }
        bool rateLimited = status == 429;
        if (status == 401) {
            if (refreshed) {
                throw GmailError::unauthorized();
            }
            refreshed = true;
            continue;
        }
        if (status == 403) {
            std::optional<std::string> why = reason(response.body);
            if (why == "insufficientPermissions") {
                throw GmailError::unauthorized();
            }
            if (!isRateReason(why)) {
                throw GmailError::server(status, std::move(why));
            }
            rateLimited = true;
        } else if (status == 404) {
            throw GmailError::notFound();
        } else if (!rateLimited && !isRetryableServerStatus(status)) {
            throw GmailError::server(status, reason(response.body));
        }
        if (attempt >= maxRetries_) {
            if (rateLimited) {
                throw GmailError::rateLimited();
            }
            throw GmailError::server(status, reason(response.body));
        }
        retryDelay_(attempt, stop);
        ++attempt;
    }
}

}  // namespace corvane
