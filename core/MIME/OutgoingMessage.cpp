/*
 * Supplies the data side of an outgoing message: attachment bytes, the recipient list, new
 * Message-IDs and the stored JSON form. The JSON functions work member by member and nest, a
 * message encoding its addresses and attachments through their own JsonCoding. Dates take a
 * separate path through encodeDate and decodeDate, which hold them as seconds. Storing a message
 * does not read its attachment files; that waits until load() is called.
 */
#include "MIME/OutgoingMessage.h"

#include "Coding/EmailAddressCoding.h"
#include "Coding/StoredForms.h"
#include "MIME/OutgoingError.h"
#include "MIME/SendableAddress.h"
#include "Platform/Uuid.h"

#include <array>
#include <fstream>
#include <stdexcept>

namespace corvane::MIME {

Bytes OutgoingAttachment::load() const
{
    // Tests presence, not size: an attachment carrying zero bytes returns them and path is not
    // consulted.
    if (data) {
        return *data;
    }
    if (path) {
        std::ifstream file(*path, std::ios::binary);
        std::string contents;
        std::array<char, 64 * 1024> chunk{};
        // The last read usually falls short and sets both eof and fail, yet gcount() still tells
        // how many bytes arrived, so they are appended before the stream is tested again. A file
        // of 100,000 bytes comes as 65,536 and then 34,464. After a failed open the loop does not
        // run at all.
        while (file) {
            file.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
            contents.append(chunk.data(), static_cast<std::size_t>(file.gcount()));
        }
        // A failed open or a read error (a folder opens but does not read) sets badbit or
        // leaves eof unset; only a clean end of file counts.
        if (file.eof() && !file.bad()) {
            return toBytes(contents);
        }
    }
    // Reached with neither data nor path, after a failed open and after a read error. The error
    // carries the file name, not the path.
    throw OutgoingError::attachmentMissing(filename);
}

std::vector<EmailAddress> OutgoingMessage::allRecipients() const
{
    std::vector<EmailAddress> recipients;
    recipients.reserve(to.size() + cc.size() + bcc.size());
    recipients.insert(recipients.end(), to.begin(), to.end());
    recipients.insert(recipients.end(), cc.begin(), cc.end());
    recipients.insert(recipients.end(), bcc.begin(), bcc.end());
    return recipients;
}

std::string newMessageId(const EmailAddress& from)
{
    const std::string& address = from.address;
    // The last non-empty piece between at signs; the whole address when it has none.
    std::string_view domain = defaultMessageIdDomain;
    // Walks the pieces from the back, with end just past the current one. For "user@host@" the
    // first at sign found is at 9 and leaves an empty piece, so end becomes 9; the next is at 4,
    // and the piece from 5 to 9 is "host". For "@" alone end reaches 0 and the default domain
    // stays.
    std::size_t end = address.size();
    while (end > 0) {
        const std::size_t at = address.rfind('@', end - 1);
        const std::size_t begin = at == std::string::npos ? 0 : at + 1;
        if (begin < end) {
            domain = std::string_view(address).substr(begin, end - begin);
            break;
        }
        if (at == std::string::npos) {
            break;
        }
        end = at;
    }
    // A Message-ID is ASCII (RFC 5322 section 3.6.4): an internationalised domain is written in
    // its A-label form, and one that has none, or is no plain host name, gives way to ours.
    const std::string written = hostName(domain).value_or(std::string(defaultMessageIdDomain));
    return "<" + Uuid::random() + "@" + written + ">";
}

}  // namespace corvane::MIME

namespace corvane {

namespace {

using nlohmann::json;
using TimePoint = std::chrono::system_clock::time_point;

json encodeDate(TimePoint date)
{
    return StoredForms::secondsSinceReferenceDate(date);
}

TimePoint decodeDate(const json& value)
{
    // Checked before get<double>() so that a wrong type surfaces as JsonCodingError and not as the
    // JSON library's own exception. Whole numbers pass as well as fractions.
    if (!value.is_number()) {
        throw JsonCodingError(JsonCodingError::Reason::typeMismatch, "expected seconds since 2001");
    }
    const auto date = StoredForms::dateFromReferenceSeconds(value.get<double>());
    if (!date) {
        throw JsonCodingError(JsonCodingError::Reason::invalidValue, "date out of range");
    }
    return *date;
}

const json& requiredMember(const json& object, const char* key)
{
    const auto member = object.find(key);
    if (member == object.end()) {
        throw JsonCodingError(JsonCodingError::Reason::missingMember, std::string("missing member \"") + key + "\"");
    }
    // The reference points into object and is valid only while that lives. A null member counts as
    // present here; for a date, decodeDate then refuses it as no number.
    return *member;
}

template <class T>
void encodeOptional(json& object, const char* key, const std::optional<T>& value)
{
    // Presence alone decides: an optional holding an empty value still gets its key, which keeps
    // empty attachment data distinct from absent data.
    if (value) {
        object[key] = JsonCoding<T>::encode(*value);
    }
}

}  // namespace

json JsonCoding<MIME::OutgoingAttachment>::encode(const MIME::OutgoingAttachment& value)
{
    json object = json::object();
    object["filename"] = value.filename;
    object["mimeType"] = value.mimeType;
    encodeOptional(object, "contentId", value.contentId);
    // Only the path is stored, not the file's contents, so an attachment without data still needs
    // that file when a later run calls load().
    encodeOptional(object, "path", value.path);
    encodeOptional(object, "data", value.data);
    return object;
}

MIME::OutgoingAttachment JsonCoding<MIME::OutgoingAttachment>::decode(const json& json)
{
    // Designated initialisers run in the order of the struct's fields, so with several bad members
    // the first in that order decides the exception.
    return MIME::OutgoingAttachment{
        .filename = decodeJsonMember<std::string>(json, "filename"),
        .mimeType = decodeJsonMember<std::string>(json, "mimeType"),
        .contentId = decodeOptionalJsonMember<std::string>(json, "contentId"),
        .path = decodeOptionalJsonMember<std::string>(json, "path"),
        .data = decodeOptionalJsonMember<Bytes>(json, "data"),
    };
}

json JsonCoding<MIME::OutgoingMessage>::encode(const MIME::OutgoingMessage& value)
{
    json object = json::object();
    object["from"] = JsonCoding<EmailAddress>::encode(value.from);
    object["to"] = JsonCoding<std::vector<EmailAddress>>::encode(value.to);
    object["cc"] = JsonCoding<std::vector<EmailAddress>>::encode(value.cc);
    object["bcc"] = JsonCoding<std::vector<EmailAddress>>::encode(value.bcc);
    object["subject"] = value.subject;
    object["body"] = value.body;
    encodeOptional(object, "htmlBody", value.htmlBody);
    object["attachments"] = JsonCoding<std::vector<MIME::OutgoingAttachment>>::encode(value.attachments);
    encodeOptional(object, "inReplyTo", value.inReplyTo);
    encodeOptional(object, "references", value.references);
    object["date"] = encodeDate(value.date);
    object["messageId"] = value.messageId;
    encodeOptional(object, "draftId", value.draftId);
    // Written out by hand because encodeOptional would go through JsonCoding, while dates here use
    // encodeDate.
    if (value.scheduledAt) {
        object["scheduledAt"] = encodeDate(*value.scheduledAt);
    }
    encodeOptional(object, "providerScheduled", value.providerScheduled);
    return object;
}

MIME::OutgoingMessage JsonCoding<MIME::OutgoingMessage>::decode(const json& json)
{
    using Addresses = std::vector<EmailAddress>;
    MIME::OutgoingMessage message{
        .from = decodeJsonMember<EmailAddress>(json, "from"),
        .to = decodeJsonMember<Addresses>(json, "to"),
        .cc = decodeJsonMember<Addresses>(json, "cc"),
        .bcc = decodeJsonMember<Addresses>(json, "bcc"),
        .subject = decodeJsonMember<std::string>(json, "subject"),
        .body = decodeJsonMember<std::string>(json, "body"),
        .htmlBody = decodeOptionalJsonMember<std::string>(json, "htmlBody"),
        .attachments = decodeOptionalJsonMember<std::vector<MIME::OutgoingAttachment>>(json, "attachments")
                           .value_or(std::vector<MIME::OutgoingAttachment>{}),
        .inReplyTo = decodeOptionalJsonMember<std::string>(json, "inReplyTo"),
        .references = decodeOptionalJsonMember<std::string>(json, "references"),
        .date = decodeDate(requiredMember(json, "date")),
        .messageId = decodeJsonMember<std::string>(json, "messageId"),
        .draftId = decodeOptionalJsonMember<std::int64_t>(json, "draftId"),
        .scheduledAt = std::nullopt,
        .providerScheduled = decodeOptionalJsonMember<bool>(json, "providerScheduled"),
    };
    // A missing key and an explicit null both leave scheduledAt empty; any other value must be a
    // number in range, or decodeDate throws and the whole message is refused.
    if (const auto scheduledAt = json.find("scheduledAt"); scheduledAt != json.end() && !scheduledAt->is_null()) {
        message.scheduledAt = decodeDate(*scheduledAt);
    }
    return message;
}

}  // namespace corvane
