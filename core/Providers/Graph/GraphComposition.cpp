// The composing and sending operations of GraphAPI: a message is sent by filling a server draft
// through Graph's message properties, adding its attachments and asking the server to send it.
#include "Providers/Graph/GraphAPI.h"

#include "Coding/Base64.h"
#include "Coding/StoredForms.h"
#include "Platform/FileNames.h"
#include "Providers/Graph/GraphError.h"
#include "Providers/Graph/GraphRequestBodies.h"

#include <algorithm>

namespace corvane {

namespace {

// A new message with an empty subject: {"subject":""}.
const std::string emptyMessage = StoredForms::writeJson({{"subject", ""}});

// Inline only when the HTML shows it: a content id alone does not make a part inline.
bool isShownInline(const MIME::OutgoingAttachment& attachment, const std::optional<std::string>& html)
{
    // An attachment with content id "logo" is inline when the HTML contains "cid:logo". Without a
    // content id or without HTML the result is false, and the optionals are not dereferenced.
    return attachment.contentId && html && html->find("cid:" + *attachment.contentId) != std::string::npos;
}

}  // namespace

// The server creates the reply draft first, since its id is needed by each later request. An error
// in any step leaves this method before the send, so a half-filled reply is not sent.
std::string GraphAPI::reply(const std::string& messageId, const Outgoing& message, std::stop_token stop) const
{
    const std::string draftId
        = fetch<GraphMessage>("POST", url("me/messages/" + segment(messageId) + "/createReply", {}), "{}", stop).id;
    // The draft from createReply has no deferral yet, so it is patched in here, before
    // finishAndSend sends the message.
    if (message.deferredUntil) {
        send("PATCH", url("me/messages/" + segment(draftId), {}),
            StoredForms::writeJson(GraphRequestBodies::deferral(*message.deferredUntil)), {}, stop);
    }
    finishAndSend(draftId, message, std::move(stop));
    return draftId;
}

std::string GraphAPI::sendNew(const Outgoing& message, std::stop_token stop) const
{
    // A deferred message gets its send time in the creating request; a reply gets it afterwards.
    const std::string body = message.deferredUntil
        ? StoredForms::writeJson(GraphRequestBodies::deferredSend(*message.deferredUntil))
        : emptyMessage;
    const std::string draftId = fetch<GraphMessage>("POST", url("me/messages", {}), body, stop).id;
    finishAndSend(draftId, message, std::move(stop));
    return draftId;
}

// The order matters: content and attachments must be on the draft before /send, because the server
// sends the draft as it stands. Each step throws on failure, so /send is reached only after all
// the others succeeded.
void GraphAPI::finishAndSend(const std::string& draftId, const Outgoing& message, std::stop_token stop) const
{
    patchDraft(draftId, message, stop);
    addAttachments(message.attachments, message.html, draftId, stop);
    send("POST", url("me/messages/" + segment(draftId) + "/send", {}), std::string(), {}, std::move(stop));
}

void GraphAPI::patchDraft(const std::string& draftId, const Outgoing& message, std::stop_token stop) const
{
    // HTML wins over the plain body whenever it is present, even if it is an empty string, and
    // has_value tells draftContent which of the two it got.
    const nlohmann::json body = GraphRequestBodies::draftContent(message.subject, message.html.value_or(message.body),
        message.html.has_value(), message.to, message.cc, message.bcc, message.from);
    send("PATCH", url("me/messages/" + segment(draftId), {}), StoredForms::writeJson(body), {}, std::move(stop));
}

void GraphAPI::addAttachments(const std::vector<MIME::OutgoingAttachment>& attachments,
    const std::optional<std::string>& html, const std::string& draftId, std::stop_token stop) const
{
    for (const MIME::OutgoingAttachment& attachment : attachments) {
        // `bytes` is only a view into `loaded`, so `loaded` has to live until the end of the
        // round.
        const Bytes loaded = attachment.load();
        const std::string_view bytes = asStringView(loaded);
        const bool isInline = isShownInline(attachment, html);
        // A content id that the HTML does not use is dropped, so the attachment is sent as an
        // ordinary one.
        const std::optional<std::string> contentId = isInline ? attachment.contentId : std::nullopt;
        const std::string name = safeFilename(attachment.filename);
        // Exactly 3,000,000 bytes still go inline, and one byte more opens an upload session.
        // Base64 turns 3 bytes into 4 characters, so the largest inline attachment adds 4,000,000
        // characters to the JSON.
        if (bytes.size() > largestInlineUpload) {
            uploadLarge(std::string(bytes), name, isInline, contentId, draftId, stop);
            continue;
        }
        const nlohmann::json body = GraphRequestBodies::fileAttachment(
            name, attachment.mimeType, Base64::encode(bytes), isInline, contentId);
        send("POST", url("me/messages/" + segment(draftId) + "/attachments", {}), StoredForms::writeJson(body), {},
            stop);
    }
}

void GraphAPI::uploadLarge(const std::string& bytes, const std::string& name, bool isInline,
    const std::optional<std::string>& contentId, const std::string& draftId, std::stop_token stop) const
{
    const nlohmann::json request = GraphRequestBodies::uploadSession(
        name, static_cast<std::int64_t>(bytes.size()), isInline, contentId);
    // Creating the session is an ordinary Graph request through the pipeline, with token and
    // retries; only the chunks below bypass it.
    const std::string uploadUrl = fetch<GraphUploadSession>("POST",
        url("me/messages/" + segment(draftId) + "/attachments/createUploadSession", {}),
        StoredForms::writeJson(request), stop)
                                      .uploadUrl;
    // Upload URLs carry their own authorisation, but the bytes go only over https.
    if (!httpsOrigin(uploadUrl)) {
        throw GraphError::invalidResponse();
    }
    const std::string total = std::to_string(bytes.size());
    for (std::size_t start = 0; start < bytes.size();) {
        // `end` is exclusive while Content-Range counts its last byte, hence the minus one. For
        // 7,000,000 bytes the ranges are 0-3276799, 3276800-6553599 and 6553600-6999999.
        const std::size_t end = std::min(start + uploadChunkBytes, bytes.size());
        URLRequest chunk;
        chunk.method = "PUT";
        chunk.url = uploadUrl;
        chunk.headers = {{"Content-Range", "bytes " + std::to_string(start) + "-" + std::to_string(end - 1) + "/" + total},
            {"Content-Type", "application/octet-stream"}};
        chunk.body = bytes.substr(start, end - start);
        // The upload URL is pre-authorised: no token, no refresh, no retry.
        const URLResponse response = http_.send(chunk, stop);
        // The code "uploadSession" is set here and not read from the answer; it marks the failure
        // as one of a chunk.
        if (response.status < 200 || response.status > 299) {
            throw GraphError::server(response.status, "uploadSession");
        }
        start = end;
    }
}

std::string GraphAPI::createDraft(const std::string& mime, std::stop_token stop) const
{
    // Graph takes a whole MIME message as base64 text under text/plain. The header replaces the
    // JSON type that `send` would otherwise give a request with a body.
    return answer<GraphMessage>(
        send("POST", url("me/messages", {}), Base64::encode(mime), {{"Content-Type", "text/plain"}}, std::move(stop)))
        .id;
}

void GraphAPI::deleteDraft(const std::string& id, std::stop_token stop) const
{
    // A plain DELETE would move the draft to Deleted Items, so the permanentDelete action is used,
    // which is a POST without content.
    send("POST", url("me/messages/" + segment(id) + "/permanentDelete", {}), std::string(), {}, std::move(stop));
}

}  // namespace corvane
