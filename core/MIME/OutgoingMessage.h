#pragma once

#include "Coding/JsonCoding.h"
#include "CoreModel/Bytes.h"
#include "CoreModel/EmailAddress.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corvane::MIME {

// One attachment or inline image of an outgoing message. The file name and media type are
// kept as given; they are made safe only when the message is serialised.
struct OutgoingAttachment {
    std::string filename;
    std::string mimeType;
    // Without angle brackets; present for an image that the HTML body shows inline.
    std::optional<std::string> contentId;
    // A local file holding the bytes, read when data is absent.
    std::optional<std::string> path;
    std::optional<Bytes> data;

    bool isInline() const { return contentId.has_value(); }

    // The carried bytes (also when empty), else the whole file at path. Reads the file on
    // every call. Throws OutgoingError::attachmentMissing when neither gives bytes.
    Bytes load() const;

    friend bool operator==(const OutgoingAttachment&, const OutgoingAttachment&) = default;
};

// A message ready to leave the program. It is stored as JSON in the payload of a queued send
// and read back by a later run, so its JSON form is a stored format.
struct OutgoingMessage {
    EmailAddress from;
    std::vector<EmailAddress> to;
    std::vector<EmailAddress> cc;
    std::vector<EmailAddress> bcc;
    // As the user wrote it, not encoded.
    std::string subject;
    // The plain-text body.
    std::string body;
    std::optional<std::string> htmlBody;
    std::vector<OutgoingAttachment> attachments;
    // With angle brackets; written into the header unchanged.
    std::optional<std::string> inReplyTo;
    // Message-IDs separated by single spaces.
    std::optional<std::string> references;
    // The Date header. A queued send carries the time it was queued; the action runner sets it
    // to the moment it hands the message over (a provider-held send: its scheduled time).
    std::chrono::system_clock::time_point date;
    // With angle brackets.
    std::string messageId;
    // Bookkeeping for the queue, the scheduled list and the providers; serialisation ignores it.
    std::optional<std::int64_t> draftId;
    std::optional<std::chrono::system_clock::time_point> scheduledAt;
    // Set when the account's server, not the local queue, holds the message until scheduledAt.
    std::optional<bool> providerScheduled;

    // to, then cc, then bcc; duplicates stay, since the SMTP envelope is built from it.
    std::vector<EmailAddress> allRecipients() const;

    // The Internet message: header lines in a fixed order, then the body tree. Bcc is written
    // only when asked (drafts and the Sent copy, never the SMTP transmission). Address lists
    // and References are folded so no line passes 998 octets, and message ids from elsewhere
    // are written only when they are single well-formed "<left@right>" ids. Throws
    // OutgoingError::attachmentMissing, and invalidAddress or internationalAddress for any
    // address, Bcc included, that sendableAddress refuses; nothing partial is returned.
    std::string rfc822(bool includeBcc) const;

    // The MIME body tree: text/plain, or alternative with the HTML, inline images the HTML
    // refers to in related, other attachments in mixed.
    std::string bodyPart() const;

    friend bool operator==(const OutgoingMessage&, const OutgoingMessage&) = default;
};

// A new Message-ID on every call: "<" random-UUID "@" domain ">", the domain being the last
// non-empty piece of the address split at its at signs (an internationalised one in its A-label
// form), or defaultMessageIdDomain when there is none or it is no host name.
std::string newMessageId(const EmailAddress& from);

// The domain of Message-IDs whose sender address gives none.
inline constexpr std::string_view defaultMessageIdDomain = "corvane.app";

}  // namespace corvane::MIME

namespace corvane {

// Object keyed by field names; absent optionals are left out, points in time are seconds
// since 2001-01-01 00:00:00 UTC as a plain number and bytes are base64. Unknown keys are
// ignored; a missing required key or a value of the wrong type throws JsonCodingError.
template <>
struct JsonCoding<MIME::OutgoingAttachment> {
    static nlohmann::json encode(const MIME::OutgoingAttachment& value);
    static MIME::OutgoingAttachment decode(const nlohmann::json& json);
};

// As the attachment; a missing "attachments" reads as none.
template <>
struct JsonCoding<MIME::OutgoingMessage> {
    static nlohmann::json encode(const MIME::OutgoingMessage& value);
    static MIME::OutgoingMessage decode(const nlohmann::json& json);
};

}  // namespace corvane
