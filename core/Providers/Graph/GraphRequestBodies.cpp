/*
 * Builds the JSON bodies of Graph requests from plain values, without sending anything. The nested
 * braces rely on the JSON library's rule that a list made up of pairs starting with a string
 * becomes an object, so adding or removing a brace level can change the shape. Optional members
 * are added after the fixed ones, and small helpers are shared so that recipients and deferred
 * times look the same everywhere.
 */
#include "Providers/Graph/GraphRequestBodies.h"

#include "Platform/InternetDateTime.h"

namespace corvane::GraphRequestBodies {

namespace {

using nlohmann::json;

// Tag 0x3FEF of type SystemTime: the time the server holds the message until.
constexpr const char* deferredSendTimeProperty = "SystemTime 0x3FEF";

// Starting from json::array() makes an empty list come out as [], where a default json value would
// be null.
json recipients(const std::vector<EmailAddress>& addresses)
{
    json list = json::array();
    for (const EmailAddress& address : addresses) {
        list.push_back(recipient(address));
    }
    return list;
}

// The explicit array keeps the single property inside a list: [{"id": ..., "value": ...}].
json deferredSendProperties(std::chrono::system_clock::time_point sendAt)
{
    return json::array({{{"id", deferredSendTimeProperty}, {"value", InternetDateTime::format(sendAt)}}});
}

}  // namespace

json recipient(const EmailAddress& address)
{
    json emailAddress{{"address", address.address}};
    // Only absence is tested, so a name that is present but empty is sent.
    if (address.name) {
        emailAddress["name"] = *address.name;
    }
    return {{"emailAddress", std::move(emailAddress)}};
}

json readAndFlag(std::optional<bool> isRead, std::optional<bool> flagged)
{
    // Starts as an object so that a call with neither value gives {} and not null.
    json body = json::object();
    if (isRead) {
        body["isRead"] = *isRead;
    }
    // A flag of false is sent as "notFlagged" and so clears it; only an absent value leaves the
    // flag out.
    if (flagged) {
        body["flag"] = {{"flagStatus", *flagged ? "flagged" : "notFlagged"}};
    }
    return body;
}

json categories(const std::vector<std::string>& names)
{
    // An empty vector becomes [], which removes all categories from the message.
    return {{"categories", names}};
}

json destination(const std::string& folderId)
{
    return {{"destinationId", folderId}};
}

json displayName(const std::string& name)
{
    return {{"displayName", name}};
}

json draftContent(const std::string& subject, const std::string& content, bool isHTML, const std::vector<EmailAddress>& to,
    const std::vector<EmailAddress>& cc, const std::vector<EmailAddress>& bcc, const std::optional<EmailAddress>& from)
{
    json body{{"subject", subject}, {"body", {{"contentType", isHTML ? "html" : "text"}, {"content", content}}},
        {"toRecipients", recipients(to)}, {"ccRecipients", recipients(cc)}, {"bccRecipients", recipients(bcc)}};
    if (from) {
        body["from"] = recipient(*from);
    }
    return body;
}

json deferral(std::chrono::system_clock::time_point sendAt)
{
    return {{"singleValueExtendedProperties", deferredSendProperties(sendAt)}};
}

json deferredSend(std::chrono::system_clock::time_point sendAt)
{
    return {{"subject", ""}, {"singleValueExtendedProperties", deferredSendProperties(sendAt)}};
}

// The content must already be base64 text; it is passed on unchanged.
json fileAttachment(const std::string& name, const std::string& contentType, const std::string& base64, bool isInline,
    const std::optional<std::string>& contentId)
{
    json body{{"@odata.type", "#microsoft.graph.fileAttachment"}, {"name", name}, {"contentType", contentType},
        {"contentBytes", base64}, {"isInline", isInline}};
    if (contentId) {
        body["contentId"] = *contentId;
    }
    return body;
}

// Only describes the file by name and size; its bytes are not part of this body.
json uploadSession(const std::string& name, std::int64_t size, bool isInline, const std::optional<std::string>& contentId)
{
    json item{{"attachmentType", "file"}, {"name", name}, {"size", size}, {"isInline", isInline}};
    if (contentId) {
        item["contentId"] = *contentId;
    }
    return {{"AttachmentItem", std::move(item)}};
}

}  // namespace corvane::GraphRequestBodies
