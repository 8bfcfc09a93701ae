#pragma once

#include "Auth/HTTPTransport.h"
#include "Platform/Clock.h"
#include "Providers/BearerPipeline.h"
#include "Providers/Gmail/GmailRecords.h"

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corvane {

// The Gmail REST API v1 for one account. Every request goes through one pipeline: a bearer token
// from `token`, one forced token refresh on a 401, retries with backoff of 429, 500, 502, 503,
// 504 and of a 403 for a rate-limit reason, and every other failure mapped to GmailError.
// Transport failures (OAuthError network) and token failures other than revoked reach the caller
// unchanged. An immutable value: any number of calls may run at once, from any threads, each
// blocking its own; `stop` cancels a call's send and cuts its backoff short.
class GmailAPI {
public:
    using TokenFunction = BearerPipeline::TokenFunction;
    using RetryDelay = BearerPipeline::RetryDelay;
    using Query = std::vector<std::pair<std::string, std::string>>;
    using DraftRef = GmailDraftRef;

    // The REST root of the signed-in user on Gmail's own host.
    static constexpr std::string_view productionBase = "https://gmail.googleapis.com/gmail/v1/users/me/";
    // How often the application's clients retry one request.
    static constexpr int defaultMaxRetries = 4;
    // The 403 reasons that mean "slow down".
    static constexpr std::string_view rateReasons[] = {"rateLimitExceeded", "userRateLimitExceeded"};
    // A metadata answer holds a dozen headers, a snippet and the labels: a longer one is refused
    // by the transport (URLError dataLengthExceedsMaximum) before it fills memory.
    static constexpr std::size_t largestMetadataAnswer = 4 * 1024 * 1024;
    // The headers a metadata fetch asks for.
    static const std::vector<std::string>& metadataHeaders();

    // Without `retryDelay` the client waits backoff(attempt) on `clock`, which must outlive it.
    // `base` ends with "/"; only tests point it anywhere else.
    GmailAPI(HTTPTransport http, int maxRetries, std::optional<RetryDelay> retryDelay, TokenFunction token,
        const Clock& clock, std::string base = std::string(productionBase));

    // 0.5 s doubling per attempt up to 16 s; nothing for a negative attempt.
    static Clock::Duration backoff(int attempt);
    // The reason of a failed answer: the "reason" of the first item of the error object's
    // "errors", else its "status"; nothing when the body holds no such object.
    static std::optional<std::string> reason(std::string_view body);

    GmailProfile profile(std::stop_token stop = {}) const;
    std::vector<GmailLabel> labels(std::stop_token stop = {}) const;
    // The references of one page and the token of the next, if any.
    std::pair<std::vector<GmailMessageRef>, std::optional<std::string>> listMessages(
        const std::vector<std::string>& labelIds, const std::optional<std::string>& query, int maxResults,
        const std::optional<std::string>& pageToken, std::stop_token stop = {}) const;
    GmailMessage messageMetadata(const std::string& id, std::stop_token stop = {}) const;
    GmailMessage messageFull(const std::string& id, std::stop_token stop = {}) const;
    // The attachment's bytes.
    std::string attachment(const std::string& messageId, const std::string& attachmentId, std::stop_token stop = {}) const;
    // Throws GmailError historyExpired when the server no longer has history that old.
    GmailHistoryPage history(
        const std::string& startHistoryId, const std::optional<std::string>& pageToken, std::stop_token stop = {}) const;
    std::vector<GmailSendAs> sendAs(std::stop_token stop = {}) const;
    // `raw`: the whole RFC 5322 message. The sent message as the server reports it.
    GmailMessage send(const std::string& raw, const std::optional<std::string>& threadId, std::stop_token stop = {}) const;
    // The new draft's id.
    std::string createDraft(
        const std::string& raw, const std::optional<std::string>& threadId, std::stop_token stop = {}) const;
    // The draft's id as the server answers it; GmailError notFound when the draft is gone.
    std::string updateDraft(const std::string& id, const std::string& raw, const std::optional<std::string>& threadId,
        std::stop_token stop = {}) const;
    void deleteDraft(const std::string& id, std::stop_token stop = {}) const;
    void modify(const std::string& id, const std::vector<std::string>& add, const std::vector<std::string>& remove,
        std::stop_token stop = {}) const;
    void trash(const std::string& id, std::stop_token stop = {}) const;
    // Made visible in the label list and the message list.
    GmailLabel createLabel(const std::string& name, std::stop_token stop = {}) const;
    GmailLabel renameLabel(const std::string& id, const std::string& name, std::stop_token stop = {}) const;
    void deleteLabel(const std::string& id, std::stop_token stop = {}) const;

private:
    // The segments joined by "/", each percent-encoded as one segment; GmailError notFound for an
    // empty, "." or ".." segment, which would name another resource than the id it stands for.
    static std::string path(std::initializer_list<std::string_view> segments);
    // The answer body of a 2xx after the retries, refreshes and error mapping; `path` is relative
    // to `base_` and already escaped. `largestAnswer`: a smaller limit than the transport's own.
    std::string request(const std::string& method, const std::string& path, const Query& query,
        const nlohmann::json* body, std::stop_token stop, std::optional<std::size_t> largestAnswer = std::nullopt) const;
    // `request` read as `Record`; GmailError invalidResponse when it is not one.
    template <class Record>
    Record fetch(const std::string& method, const std::string& path, const Query& query, const nlohmann::json* body,
        std::stop_token stop, std::optional<std::size_t> largestAnswer = std::nullopt) const;

    std::string base_;
    BearerPipeline pipeline_;
};

}  // namespace corvane
