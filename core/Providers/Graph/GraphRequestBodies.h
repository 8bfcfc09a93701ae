#pragma once

#include "CoreModel/EmailAddress.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The JSON bodies the Graph client sends. An optional member without a value is left out, never
// written as null; key order carries no meaning.
namespace corvane::GraphRequestBodies {

// {"emailAddress": {"name"?, "address"}}.
nlohmann::json recipient(const EmailAddress& address);

// A read change ("isRead"), a flag change ("flag": {"flagStatus": "flagged" or "notFlagged"}),
// or both; only what is given.
nlohmann::json readAndFlag(std::optional<bool> isRead, std::optional<bool> flagged);
// {"categories": [...]}: the message's whole new list.
nlohmann::json categories(const std::vector<std::string>& names);
// {"destinationId": id}: the target of a message or folder move.
nlohmann::json destination(const std::string& folderId);
// {"displayName": name}: a folder's name.
nlohmann::json displayName(const std::string& name);

// The content of a draft: subject, body, the three recipient lists (an empty list clears that
// field on the server) and "from" only when `from` is given.
nlohmann::json draftContent(const std::string& subject, const std::string& content, bool isHTML,
    const std::vector<EmailAddress>& to, const std::vector<EmailAddress>& cc, const std::vector<EmailAddress>& bcc,
    const std::optional<EmailAddress>& from);

// "singleValueExtendedProperties" holding the deferred send time (PR_DEFERRED_SEND_TIME).
nlohmann::json deferral(std::chrono::system_clock::time_point sendAt);
// A new, empty message whose sending the server defers until `sendAt`.
nlohmann::json deferredSend(std::chrono::system_clock::time_point sendAt);

// A file attachment sent in one request; "contentId" only when given.
nlohmann::json fileAttachment(const std::string& name, const std::string& contentType, const std::string& base64,
    bool isInline, const std::optional<std::string>& contentId);
// The "AttachmentItem" of an upload session's creation; "contentId" only when given.
nlohmann::json uploadSession(
    const std::string& name, std::int64_t size, bool isInline, const std::optional<std::string>& contentId);

}  // namespace corvane::GraphRequestBodies
