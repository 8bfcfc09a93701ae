#pragma once

#include "Auth/HTTPTransport.h"
#include "CoreModel/EmailAddress.h"
#include "MIME/OutgoingMessage.h"
#include "Platform/Clock.h"
#include "Providers/BearerPipeline.h"
#include "Providers/Graph/GraphError.h"
#include "Providers/Graph/GraphRecords.h"

#include <chrono>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corvane {

// The Microsoft Graph v1.0 mail API for one account. Every request but an upload chunk goes
// through one pipeline: the immutable-id preference, a bearer token from `token`, one forced
// token refresh on a 401, retries with backoff of 429, 500, 502, 503 and 504, and every other
// failure mapped to GraphError. Transport failures (OAuthError network) and token failures other
// than revoked and admin consent reach the caller unchanged. The token goes only to the host of
// `base` over https: a link the server hands out for another host or scheme (a next or delta
// link, also one read back from the store) fails as invalidResponse without being sent.
// An immutable value: any number of calls may run at once, from any threads, each blocking its
// own; `stop` cancels a call's send and cuts its backoff short.
class GraphAPI {
public:
    using TokenFunction = BearerPipeline::TokenFunction;
    using RetryDelay = BearerPipeline::RetryDelay;
    using Query = std::vector<std::pair<std::string, std::string>>;

    // The REST root of Graph v1.0 on Microsoft's own host.
    static constexpr std::string_view productionBase = "https://graph.microsoft.com/v1.0/";
    // Attachments above this many bytes go through an upload session.
    static constexpr std::size_t largestInlineUpload = 3'000'000;
    // 3.125 MiB, a multiple of the 320 KiB that upload sessions require of every chunk but the last.
    static constexpr std::size_t uploadChunkBytes = 3'276'800;

    // The 18 message properties the delta queries select, in order.
    static const std::vector<std::string>& messageFields();

    // Without `retryDelay` the client waits backoff(attempt) on `clock`, which must outlive it.
    // `base` ends with "/"; only tests point it anywhere else.
    GraphAPI(HTTPTransport http, int maxRetries, std::optional<RetryDelay> retryDelay, TokenFunction token,
        const Clock& clock, std::string base = std::string(productionBase));

    // 1 s doubling per attempt up to 32 s; nothing for a negative attempt.
    static Clock::Duration backoff(int attempt);
    // The "code" of a failed answer's error object; nothing when the body holds none.
    static std::optional<std::string> code(std::string_view body);

    // What is sent: the plain body, the HTML body when there is one, the attachments, recipients,
    // subject, the sender when it is to be set, and the time the server holds the message until.
    struct Outgoing {
        std::string body;
        std::optional<std::string> html;
        std::vector<MIME::OutgoingAttachment> attachments;
        std::vector<EmailAddress> to;
        std::vector<EmailAddress> cc;
        std::vector<EmailAddress> bcc;
        std::string subject;
        std::optional<EmailAddress> from;
        std::optional<std::chrono::system_clock::time_point> deferredUntil;
    };

    // Reading and updating mail.
    GraphUser me(std::stop_token stop = {}) const;
    // Nothing when the mailbox has no such folder (404).
    std::optional<GraphFolder> wellKnownFolder(const std::string& name, std::stop_token stop = {}) const;
    // GraphError notFound when the mailbox has no such folder.
    std::string wellKnownFolderId(const std::string& name, std::stop_token stop = {}) const;
    // Every folder that is not hidden nor under a hidden one, breadth-first, every page followed.
    std::vector<GraphFolder> allFolders(std::stop_token stop = {}) const;
    // The first page only.
    std::vector<GraphCategory> masterCategories(std::stop_token stop = {}) const;
    // The first page of a folder's delta, of messages received at or after `since` when given.
    GraphDeltaPage startDelta(const std::string& folderId,
        std::optional<std::chrono::system_clock::time_point> since, std::stop_token stop = {}) const;
    // The page behind a next or delta link; GraphError deltaExpired when the server no longer
    // knows the link's state.
    GraphDeltaPage delta(const std::string& url, std::stop_token stop = {}) const;
    GraphMessage message(const std::string& id, const std::vector<std::string>& fields, std::stop_token stop = {}) const;
    std::optional<std::string> parentFolder(const std::string& messageId, std::stop_token stop = {}) const;
    // The body, the attachment flag and the Internet headers.
    GraphMessage messageBody(const std::string& id, std::stop_token stop = {}) const;
    // The first page only.
    std::vector<GraphAttachment> attachments(const std::string& messageId, std::stop_token stop = {}) const;
    // The attachment's bytes.
    std::string attachmentContent(
        const std::string& messageId, const std::string& attachmentId, std::stop_token stop = {}) const;
    // Changes only what is given; with neither, still sends an empty change.
    void update(const std::string& messageId, std::optional<bool> isRead, std::optional<bool> flagged,
        std::stop_token stop = {}) const;
    void move(const std::string& messageId, const std::string& folderId, std::stop_token stop = {}) const;
    // Puts `name` first in the message's categories unless it is there already.
    void addCategory(const std::string& messageId, const std::string& name, std::stop_token stop = {}) const;
    // Whether Sent Items holds a message with exactly this Message-ID value.
    bool sentMessageExists(const std::string& internetMessageId, std::stop_token stop = {}) const;
    // At the top level without `parentId`.
    GraphFolder createFolder(
        const std::string& name, const std::optional<std::string>& parentId, std::stop_token stop = {}) const;
    GraphFolder renameFolder(const std::string& id, const std::string& name, std::stop_token stop = {}) const;
    // To the top level without `parentId`.
    GraphFolder moveFolder(
        const std::string& id, const std::optional<std::string>& parentId, std::stop_token stop = {}) const;
    void deleteFolder(const std::string& id, std::stop_token stop = {}) const;

    // Composing and sending. A reply or new message is a server draft from its first request
    // until its send succeeds; a failure on the way leaves the draft as far as it got.
    // The sent reply draft's id.
    std::string reply(const std::string& messageId, const Outgoing& message, std::stop_token stop = {}) const;
    // The sent message's id.
    std::string sendNew(const Outgoing& message, std::stop_token stop = {}) const;
    // One at a time, in order; MIME::OutgoingError attachmentMissing for one without bytes, the
    // ones before it staying on the draft. An attachment is inline only when `html` refers to
    // its content id.
    void addAttachments(const std::vector<MIME::OutgoingAttachment>& attachments,
        const std::optional<std::string>& html, const std::string& draftId, std::stop_token stop = {}) const;
    // A draft from a whole MIME message; its id.
    std::string createDraft(const std::string& mime, std::stop_token stop = {}) const;
    // For good, not into Deleted Items.
    void deleteDraft(const std::string& id, std::stop_token stop = {}) const;

private:
    // One escaped path segment for a server id; GraphError notFound for an empty, "." or ".."
    // id, which would name another resource than the id it stands for.
    static std::string segment(std::string_view id);
    // `base_` with `path` (already escaped) and the query.
    std::string url(const std::string& path, const Query& query) const;
    // "https://host:port" of an absolute https URL, lower-cased; nothing for any other URL.
    static std::optional<std::string> httpsOrigin(std::string_view url);
    // A link from the server, refused as invalidResponse unless it is https on base's host.
    std::string sameHost(const std::string& link) const;
    // The answer body of a 2xx after retries, refreshes and error mapping. With a body (even an
    // empty one) the request says it is JSON; `headers` then replace those of the same name.
    std::string send(const std::string& method, const std::string& url, const std::optional<std::string>& body,
        const std::vector<std::pair<std::string, std::string>>& headers, std::stop_token stop) const;
    // An answer body read as `Record`; GraphError invalidResponse when it is not one.
    template <class Record>
    static Record answer(std::string_view body);
    // `send` without extra headers, read as `Record`.
    template <class Record>
    Record fetch(const std::string& method, const std::string& url, const std::optional<std::string>& body,
        std::stop_token stop) const
    {
        return answer<Record>(send(method, url, body, {}, std::move(stop)));
    }

    // The draft's subject, body, recipients and sender replaced.
    void patchDraft(const std::string& draftId, const Outgoing& message, std::stop_token stop) const;
    // Attachments and the send itself: the steps a reply and a new message share.
    void finishAndSend(const std::string& draftId, const Outgoing& message, std::stop_token stop) const;
    // An upload session, then the bytes in chunks straight to its URL, without the token.
    void uploadLarge(const std::string& bytes, const std::string& name, bool isInline,
        const std::optional<std::string>& contentId, const std::string& draftId, std::stop_token stop) const;

    std::string base_;
    // The pipeline's transport too; the chunks of an upload go through it directly.
    HTTPTransport http_;
    BearerPipeline pipeline_;
};

template <class Record>
Record GraphAPI::answer(std::string_view body)
{
    std::optional<Record> record = readGraphRecord<Record>(body);
    if (!record) {
        throw GraphError::invalidResponse();
    }
    return std::move(*record);
}

}  // namespace corvane
