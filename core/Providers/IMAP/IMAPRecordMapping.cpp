/*
 * Turns fetched message records into the client's headers, and decoded MIME messages into its
 * bodies. Records go through merged first, because the UID and the envelope of one message may
 * arrive in different responses and baseHeader gives nothing without a UID. header builds on
 * baseHeader, and both read raw header lines through field. Headers and bodies describe
 * attachments through the same helper, so a part gets the same name in both, but each works out
 * the size in its own way.
 */
#include "Providers/IMAP/IMAPRecordMapping.h"
#include "Platform/Ascii.h"

#include "MIME/MIME.h"
#include "MIME/MessageIds.h"
#include "Platform/TypeCatalog.h"
#include "Providers/IMAP/IMAPMapping.h"

#include <algorithm>
#include <map>

namespace corvane::IMAPRecordMapping {

namespace {

using Record = IMAPMessageRecord;

// The result borrows from `text`. Once a first character to keep is found, a last one exists too,
// so the length cannot underflow: "  a b " has first 2 and last 4, giving three characters, "a b".
std::string_view trimmed(std::string_view text, std::string_view characters)
{
    const auto first = text.find_first_not_of(characters);
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(characters) - first + 1);
}

// The earliest value wins, and one that is present but empty still counts as present.
template <class T>
void fillIfAbsent(std::optional<T>& kept, const std::optional<T>& later)
{
    if (!kept && later) {
        kept = later;
    }
}

// A list cannot say whether it was sent, so an empty one is treated as absent.
template <class T>
void fillIfEmpty(std::vector<T>& kept, const std::vector<T>& later)
{
    if (kept.empty()) {
        kept = later;
    }
}

// Flattens groups into their members, in the order received. Unparsable entries are dropped, and a
// group without members adds nothing.
std::vector<Record::Mailbox> mailboxes(const std::vector<Record::AddressEntry>& entries)
{
    std::vector<Record::Mailbox> result;
    for (const Record::AddressEntry& entry : entries) {
        switch (entry.kind) {
        case Record::AddressEntry::Kind::mailbox:
            result.push_back(entry.mailbox);
            break;
        case Record::AddressEntry::Kind::group:
            result.insert(result.end(), entry.members.begin(), entry.members.end());
            break;
        case Record::AddressEntry::Kind::unparsable:
            break;
        }
    }
    return result;
}

// An empty display name becomes an absent one, so callers need to test for one case only. The
// address itself is copied without decoding.
EmailAddress address(const Record::Mailbox& mailbox)
{
    std::optional<std::string> name;
    if (mailbox.name && !mailbox.name->empty()) {
        name = MIME::decodePhrase(*mailbox.name);
    }
    return EmailAddress{.name = std::move(name), .address = mailbox.address};
}

std::vector<EmailAddress> addresses(const std::vector<Record::AddressEntry>& entries)
{
    std::vector<EmailAddress> result;
    for (const Record::Mailbox& mailbox : mailboxes(entries)) {
        result.push_back(address(mailbox));
    }
    return result;
}

// `prefix` must be lower case, as only the text is lowercased. Absent text is read as empty and so
// matches no non-empty prefix.
bool startsWith(const std::optional<std::string>& text, std::string_view prefix)
{
    return Ascii::lowercased(text.value_or("")).starts_with(prefix);
}

// An "attachment" disposition is enough without a name. Otherwise a file name decides, unless the
// part is inline: an unmarked part named "a.pdf" counts, an inline image with a name does not.
bool isAttachmentPart(const Record::Part& part)
{
    if (startsWith(part.disposition, "attachment")) {
        return true;
    }
    return part.filename && !part.filename->empty() && !startsWith(part.disposition, "inline");
}

// Leaves size and data to the callers: baseHeader knows only the announced size, while body may
// hold the content.
GmailMapping::AttachmentInfo attachmentInfo(const Record::Part& part)
{
    return GmailMapping::AttachmentInfo{
        .partId = part.section,
        .filename = suggestedFilename(part),
        .mimeType = part.contentType,
        .contentId = part.contentId,
        .isInline = startsWith(part.disposition, "inline"),
    };
}

}  // namespace

// Expects the records of a single fetch, because a server renumbers messages when some are
// expunged. Records for 5, 7 and again 5 give two results, 5 then 7, with the third record folded
// into the first.
std::vector<IMAPMessageRecord> merged(const std::vector<IMAPMessageRecord>& records)
{
    std::vector<Record> result;
    // Holds indexes rather than pointers, since `result` may move its elements as it grows.
    std::map<std::uint32_t, std::size_t> positions;
    for (const Record& record : records) {
        // The size taken before the push is the index the new record is about to get.
        const auto [position, isNew] = positions.try_emplace(record.sequenceNumber, result.size());
        if (isNew) {
            result.push_back(record);
            continue;
        }
        Record& kept = result[position->second];
        fillIfAbsent(kept.uid, record.uid);
        fillIfAbsent(kept.subject, record.subject);
        fillIfAbsent(kept.date, record.date);
        fillIfAbsent(kept.internalDate, record.internalDate);
        fillIfAbsent(kept.messageId, record.messageId);
        fillIfAbsent(kept.inReplyTo, record.inReplyTo);
        fillIfAbsent(kept.references, record.references);
        fillIfAbsent(kept.headerFields, record.headerFields);
        fillIfAbsent(kept.size, record.size);
        fillIfEmpty(kept.from, record.from);
        fillIfEmpty(kept.replyTo, record.replyTo);
        fillIfEmpty(kept.to, record.to);
        fillIfEmpty(kept.cc, record.cc);
        fillIfEmpty(kept.bcc, record.bcc);
        fillIfEmpty(kept.parts, record.parts);
        // Flags can change between responses, so the later list is the more current one. An empty
        // list may only mean that none was sent, so it does not clear the kept flags.
        if (!record.flags.empty()) {
            kept.flags = record.flags;
        }
    }
    return result;
}

// Ask this after merging, as the envelope may come in a later response. The internal date is not
// tested because it is a fetch item of its own, outside the envelope.
bool lacksEnvelope(const IMAPMessageRecord& record)
{
    return !record.subject && record.from.empty() && !record.date;
}

// Keywords such as "$Junk" and other unknown flags are ignored.
IMAPFlags flags(const std::vector<std::string>& flags)
{
    IMAPFlags result;
    for (const std::string& flag : flags) {
        // System flags are case-insensitive (RFC 3501 section 9, flag).
        const std::string name = Ascii::lowercased(flag);
        if (name == "\\seen") {
            result.seen = true;
        } else if (name == "\\flagged") {
            result.flagged = true;
        } else if (name == "\\answered") {
            result.answered = true;
        } else if (name == "\\draft") {
            result.draft = true;
        } else if (name == "\\deleted") {
            result.deleted = true;
        }
    }
    return result;
}

std::string suggestedFilename(const IMAPMessageRecord::Part& part)
{
    if (part.filename && !part.filename->empty()) {
        // Decoded before anything is taken out, or the encoded word's own "?" and "=" go with it.
        std::string name;
        // "=?utf-8?Q?a=2Fb.txt?=" decodes to "a/b.txt" and loses its slash, giving "ab.txt". A
        // name made up only of removed characters ends up empty and falls through to the generated
        // one.
        for (char c : MIME::decodeEncodedWords(*part.filename)) {
            if (!Ascii::isControl(c) && std::string_view(":/\\?%*|\"<>").find(c) == std::string_view::npos) {
                name += c;
            }
        }
        if (!name.empty()) {
            return name;
        }
    }
    std::string section = part.section;
    std::replace(section.begin(), section.end(), '.', '_');
    const std::string_view type
        = trimmed(std::string_view(part.contentType).substr(0, part.contentType.find(';')), " \t");
    // Section "1.2" of type "image/png" gives "part_1_2.png" when the catalog knows the type, and
    // "part_1_2.dat" when it does not.
    return "part_" + section + "." + TypeCatalog::system().preferredExtension(type).value_or("dat");
}

std::optional<IMAPHeader> baseHeader(const IMAPMessageRecord& record, std::chrono::system_clock::time_point now)
{
    if (!record.uid) {
        return std::nullopt;
    }
    IMAPHeader header;
    header.uid = *record.uid;
    // A parsed list is used even when empty; the raw header field is read only when the library
    // gave no list at all.
    if (record.references) {
        for (const std::string& entry : *record.references) {
            for (std::string& id : MessageIds::all(entry)) {
                header.references.push_back(std::move(id));
            }
        }
    } else {
        header.references = MessageIds::all(field(record, "references").value_or(""));
    }
    for (const Record::Part& part : record.parts) {
        if (!isAttachmentPart(part)) {
            continue;
        }
        GmailMapping::AttachmentInfo info = attachmentInfo(part);
        // An announced size of 4000 in base64 is reported as 3000. Line breaks are counted too, so
        // this is an estimate: a full line of 76 characters plus CRLF gives 58 where 57 bytes were
        // encoded. Multiplying before dividing keeps the rounding loss below one byte.
        const std::int64_t size = part.size.value_or(0);
        // The structure counts encoded bytes; base64 carries three bytes in four.
        info.size = Ascii::lowercased(part.transferEncoding.value_or("")) == "base64" ? size * 3 / 4 : size;
        header.attachments.push_back(std::move(info));
    }
    header.flags = flags(record.flags);
    header.subject = MIME::decodeEncodedWords(record.subject.value_or(""));
    // Only the first sender is kept. Groups are flattened beforehand, so it can be a group's first
    // member.
    if (const auto senders = mailboxes(record.from); !senders.empty()) {
        header.from = address(senders.front());
    }
    header.to = addresses(record.to);
    header.cc = addresses(record.cc);
    header.bcc = addresses(record.bcc);
    header.replyTo = addresses(record.replyTo);
    // The sender's date comes first, then the server's arrival date, then `now`.
    header.date = record.date.value_or(record.internalDate.value_or(now));
    if (record.messageId) {
        header.messageId = MessageIds::first(*record.messageId);
    }
    if (record.inReplyTo) {
        header.inReplyTo = MessageIds::first(*record.inReplyTo);
    }
    header.size = record.size.value_or(0);
    header.hasAttachments = !header.attachments.empty();
    return header;
}

// Both values stay absent when the record carries no header fields, or none with that name.
std::optional<IMAPHeader> header(const IMAPMessageRecord& record, std::chrono::system_clock::time_point now)
{
    std::optional<IMAPHeader> result = baseHeader(record, now);
    if (result) {
        result->listUnsubscribe = field(record, "list-unsubscribe");
        result->listUnsubscribePost = field(record, "list-unsubscribe-post");
    }
    return result;
}

// `lowercaseName` has to be lower case or nothing matches. The first field with the name wins, and
// later duplicates are not looked at.
std::optional<std::string> field(const IMAPMessageRecord& record, std::string_view lowercaseName)
{
    if (!record.headerFields) {
        return std::nullopt;
    }
    for (const auto& [name, value] : *record.headerFields) {
        if (Ascii::lowercased(name) != lowercaseName) {
            continue;
        }
        std::string unfolded;
        // Only the line breaks are taken out; the white space that follows them stays and
        // separates the pieces: "<a>\r\n <b>" becomes "<a> <b>". A CR without an LF is kept.
        for (std::size_t i = 0; i < value.size(); ++i) {
            if (value[i] == '\r' && i + 1 < value.size() && value[i + 1] == '\n') {
                ++i;
                continue;
            }
            if (value[i] != '\n') {
                unfolded += value[i];
            }
        }
        return std::string(trimmed(unfolded, " \t"));
    }
    return std::nullopt;
}

// `plainTextFromHTML` is called only when the text is missing or blank and there is HTML; an empty
// function would throw std::bad_function_call there. Without HTML, a blank text is kept as it is.
IMAPBody body(const IMAPDecodedMessage& message, const PlainTextFromHTML& plainTextFromHTML)
{
    IMAPBody result;
    result.undecodable = message.undecodable;
    result.text = message.text.value_or("");
    if (trimmed(result.text, " \t\r\n\f\v").empty() && message.html) {
        result.text = plainTextFromHTML(*message.html);
    }
    result.html = message.html;
    for (const IMAPDecodedMessage::Attachment& attachment : message.attachments) {
        GmailMapping::AttachmentInfo info = attachmentInfo(attachment.part);
        // A size given with the part wins over the length of the data, even when it is zero, and
        // is not scaled for base64 as in baseHeader.
        info.size = attachment.part.size.value_or(
            attachment.data ? static_cast<std::int64_t>(attachment.data->size()) : std::int64_t{0});
        info.data = attachment.data;
        result.attachments.push_back(std::move(info));
    }
    return result;
}

}  // namespace corvane::IMAPRecordMapping
