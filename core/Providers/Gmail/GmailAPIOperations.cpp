// The endpoint operations of GmailAPI: each picks its method, path, query and body, and adapts
// the answer; the pipeline in GmailAPI.cpp does the rest.
#include "Providers/Gmail/GmailAPI.h"

#include "Auth/Base64URL.h"
#include "Providers/Gmail/GmailError.h"

#include <nlohmann/json.hpp>

namespace corvane {

namespace {

using nlohmann::json;

// history() sends each of these as its own historyTypes item, so a kind of change missing here is
// never asked for.
constexpr const char* historyTypes[] = {"messageAdded", "messageDeleted", "labelAdded", "labelRemoved"};
// Kept as text because query values are strings.
constexpr const char* historyPageSize = "500";

// The message of a send or draft body: "raw" in base64url without fill, "threadId" when given.
json rawMessage(const std::string& raw, const std::optional<std::string>& threadId)
{
    json message{{"raw", Base64URL::encode(raw)}};
    // Without a thread the key is left out altogether instead of being sent as null.
    if (threadId) {
        message["threadId"] = *threadId;
    }
    return message;
}

}  // namespace

// The template body lives in this source file, so a call from another one would not link unless
// the matching instantiation is made here.
template <class Record>
Record GmailAPI::fetch(const std::string& method, const std::string& path, const Query& query, const json* body,
    std::stop_token stop, std::optional<std::size_t> largestAnswer) const
{
    // request() has already thrown for a failed status, so what is parsed here is the body of a
    // 2xx answer.
    std::optional<Record> record
        = readGmailRecord<Record>(request(method, path, query, body, std::move(stop), largestAnswer));
    if (!record) {
        throw GmailError::invalidResponse();
    }
    // The move is spelled out because `*record` is not a plain local name: returning it bare would
    // copy the whole record.
    return std::move(*record);
}

GmailProfile GmailAPI::profile(std::stop_token stop) const
{
    return fetch<GmailProfile>("GET", path({"profile"}), {}, nullptr, std::move(stop));
}

std::vector<GmailLabel> GmailAPI::labels(std::stop_token stop) const
{
    // An answer without a "labels" field is an empty list, not an error.
    return fetch<GmailLabelList>("GET", path({"labels"}), {}, nullptr, std::move(stop)).labels.value_or(
        std::vector<GmailLabel>{});
}

std::pair<std::vector<GmailMessageRef>, std::optional<std::string>> GmailAPI::listMessages(
    const std::vector<std::string>& labelIds, const std::optional<std::string>& query, int maxResults,
    const std::optional<std::string>& pageToken, std::stop_token stop) const
{
    Query items;
    // One item per label under the same key: {"INBOX", "UNREAD"} gives labelIds=INBOX and
    // labelIds=UNREAD. Query is a vector of pairs so that such repeats and their order survive; a
    // map would keep a single one.
    for (const std::string& labelId : labelIds) {
        items.emplace_back("labelIds", labelId);
    }
    items.emplace_back("maxResults", std::to_string(maxResults));
    if (query) {
        items.emplace_back("q", *query);
    }
    if (pageToken) {
        items.emplace_back("pageToken", *pageToken);
    }
    GmailMessageList list = fetch<GmailMessageList>("GET", path({"messages"}), items, nullptr, std::move(stop));
    // A page without messages comes back as an empty vector. The token is passed on independently
    // of it, so callers must go by the token and not by an empty page to know where the listing
    // ends.
    return {list.messages.value_or(std::vector<GmailMessageRef>{}), std::move(list.nextPageToken)};
}

GmailMessage GmailAPI::messageMetadata(const std::string& id, std::stop_token stop) const
{
    Query items{{"format", "metadata"}};
    // The key is repeated for each header name, as with the label ids in listMessages().
    for (const std::string& name : metadataHeaders()) {
        items.emplace_back("metadataHeaders", name);
    }
    return fetch<GmailMessage>("GET", path({"messages", id}), items, nullptr, std::move(stop), largestMetadataAnswer);
}

GmailMessage GmailAPI::messageFull(const std::string& id, std::stop_token stop) const
{
    // No smaller limit is passed, unlike in messageMetadata(), because a full message can be far
    // larger; the transport's own limit applies.
    return fetch<GmailMessage>("GET", path({"messages", id}), {{"format", "full"}}, nullptr, std::move(stop));
}

std::string GmailAPI::attachment(const std::string& messageId, const std::string& attachmentId, std::stop_token stop) const
{
    const GmailBody body = fetch<GmailBody>(
        "GET", path({"messages", messageId, "attachments", attachmentId}), {}, nullptr, std::move(stop));
    // A missing "data" field and text that does not decode both leave this empty and end as
    // invalidResponse, so a caller never mistakes either for an attachment of no bytes.
    std::optional<std::string> bytes = body.data ? Base64URL::decode(*body.data) : std::nullopt;
    if (!bytes) {
        throw GmailError::invalidResponse();
    }
    return std::move(*bytes);
}

GmailHistoryPage GmailAPI::history(
    const std::string& startHistoryId, const std::optional<std::string>& pageToken, std::stop_token stop) const
{
    Query items{{"startHistoryId", startHistoryId}, {"maxResults", historyPageSize}};
    for (const char* type : historyTypes) {
        items.emplace_back("historyTypes", type);
    }
    if (pageToken) {
        items.emplace_back("pageToken", *pageToken);
    }
    // The path is a fixed word, so path() cannot be the source of a notFound here: it comes from
    // the server's answer. That is what makes the translation below sound; operations with an id
    // in their path can get notFound from an empty id as well.
    try {
        return fetch<GmailHistoryPage>("GET", path({"history"}), items, nullptr, std::move(stop));
    } catch (const GmailError& error) {
        // The history endpoint answers 404 for a start id older than what the server keeps.
        if (error.kind() == GmailError::Case::notFound) {
            throw GmailError::historyExpired();
        }
        // Other kinds keep their meaning; only historyExpired may tell the caller that its start
        // id is of no more use.
        throw;
    }
}

std::vector<GmailSendAs> GmailAPI::sendAs(std::stop_token stop) const
{
    return fetch<GmailSendAsList>("GET", path({"settings", "sendAs"}), {}, nullptr, std::move(stop))
        .sendAs.value_or(std::vector<GmailSendAs>{});
}

GmailMessage GmailAPI::send(const std::string& raw, const std::optional<std::string>& threadId, std::stop_token stop) const
{
    // A named local, because fetch() takes the body by pointer and it must live until the call
    // returns.
    const json body = rawMessage(raw, threadId);
    return fetch<GmailMessage>("POST", path({"messages", "send"}), {}, &body, std::move(stop));
}

std::string GmailAPI::createDraft(
    const std::string& raw, const std::optional<std::string>& threadId, std::stop_token stop) const
{
    // A draft wraps the message one level deeper than send() does: {"message": {"raw": ...,
    // "threadId": ...}}.
    const json body{{"message", rawMessage(raw, threadId)}};
    return fetch<DraftRef>("POST", path({"drafts"}), {}, &body, std::move(stop)).id;
}

std::string GmailAPI::updateDraft(const std::string& id, const std::string& raw,
    const std::optional<std::string>& threadId, std::stop_token stop) const
{
    // The complete message goes out again, since PUT replaces the draft's content; a caller that
    // wants the draft to stay in its thread passes `threadId` each time.
    const json body{{"message", rawMessage(raw, threadId)}};
    // path() runs before the request is made, so an empty id throws notFound without any traffic.
    return fetch<DraftRef>("PUT", path({"drafts", id}), {}, &body, std::move(stop)).id;
}

void GmailAPI::deleteDraft(const std::string& id, std::stop_token stop) const
{
    // Any 2xx is success, whatever its body.
    request("DELETE", path({"drafts", id}), {}, nullptr, std::move(stop));
}

void GmailAPI::modify(const std::string& id, const std::vector<std::string>& add, const std::vector<std::string>& remove,
    std::stop_token stop) const
{
    // Both keys are present even when a list is empty: adding nothing and removing "UNREAD" sends
    // {"addLabelIds": [], "removeLabelIds": ["UNREAD"]}.
    const json body{{"addLabelIds", add}, {"removeLabelIds", remove}};
    // The returned reference is dropped, but the answer still has to parse as one. An
    // invalidResponse from here therefore does not prove that the labels are unchanged.
    fetch<GmailMessageRef>("POST", path({"messages", id, "modify"}), {}, &body, std::move(stop));
}

void GmailAPI::trash(const std::string& id, std::stop_token stop) const
{
    // An explicit empty object, sent as {}; a default-constructed json would be sent as null.
    const json body = json::object();
    fetch<GmailMessageRef>("POST", path({"messages", id, "trash"}), {}, &body, std::move(stop));
}

GmailLabel GmailAPI::createLabel(const std::string& name, std::stop_token stop) const
{
    // "labelShow" also keeps the new label past the filter in GmailMapping::mailboxes, which
    // leaves out user labels marked "labelHide".
    const json body{{"name", name}, {"labelListVisibility", "labelShow"}, {"messageListVisibility", "show"}};
    return fetch<GmailLabel>("POST", path({"labels"}), {}, &body, std::move(stop));
}

GmailLabel GmailAPI::renameLabel(const std::string& id, const std::string& name, std::stop_token stop) const
{
    // Only the name is sent, so PATCH leaves the label's visibility settings as they are.
    const json body{{"name", name}};
    return fetch<GmailLabel>("PATCH", path({"labels", id}), {}, &body, std::move(stop));
}

void GmailAPI::deleteLabel(const std::string& id, std::stop_token stop) const
{
    // Calls request() directly, as deleteDraft() does: fetch() would demand a record from an
    // answer that need not hold one.
    request("DELETE", path({"labels", id}), {}, nullptr, std::move(stop));
}

}  // namespace corvane
