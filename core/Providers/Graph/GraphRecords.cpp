/*
 * Reads Graph's JSON answers into plain structs. Each reader specialisation handles one JSON
 * object: it obtains the object, then pulls members out by key as required or optional, and nested
 * records and lists go through the readers of their own types. Callers enter through
 * readGraphRecord, which starts the reader of the requested record. The structs are filled by
 * position, so the order of values in each reader must follow the order of members in the header.
 */
#include "Providers/Graph/GraphRecords.h"

#include "Coding/JsonRecordReading.h"

#include <nlohmann/json.hpp>

namespace corvane {

using nlohmann::json;
using JsonRecords::object;
using JsonRecords::optional;
using JsonRecords::required;

// Every member is optional, so even {} reads as a user with nothing set.
template <>
struct JsonRecordReader<GraphUser> {
    static GraphUser read(const json& value)
    {
        const json& from = object(value);
        // Four neighbouring members share one type: swapping two of these lines' values would
        // still compile and put, say, the mail into the display name.
        return {optional<std::string>(from, "id"), optional<std::string>(from, "displayName"),
            optional<std::string>(from, "mail"), optional<std::string>(from, "userPrincipalName"),
            optional<std::vector<std::string>>(from, "proxyAddresses")};
    }
};

// The id and name are required because the mapping uses both unchecked, as key, remote id and
// path. One folder lacking either makes its whole list page unreadable.
template <>
struct JsonRecordReader<GraphFolder> {
    static GraphFolder read(const json& value)
    {
        const json& from = object(value);
        return {required<std::string>(from, "id"), required<std::string>(from, "displayName"),
            optional<std::string>(from, "parentFolderId"), optional<std::int64_t>(from, "childFolderCount"),
            optional<bool>(from, "isHidden")};
    }
};

// The address is optional here, so an entry without one does not spoil the message;
// GraphMapping::address drops it later. This specialisation must stay ahead of the recipient's
// reader, which uses it.
template <>
struct JsonRecordReader<GraphEmailAddress> {
    static GraphEmailAddress read(const json& value)
    {
        const json& from = object(value);
        return {optional<std::string>(from, "name"), optional<std::string>(from, "address")};
    }
};

// {"emailAddress": {}} reads as a recipient with no name or address, while {} is unreadable.
template <>
struct JsonRecordReader<GraphRecipient> {
    static GraphRecipient read(const json& value)
    {
        return {required<GraphEmailAddress>(object(value), "emailAddress")};
    }
};

template <>
struct JsonRecordReader<GraphFlag> {
    static GraphFlag read(const json& value) { return {optional<std::string>(object(value), "flagStatus")}; }
};

// The content type is kept as sent, without a check that it is one of the expected words.
template <>
struct JsonRecordReader<GraphBody> {
    static GraphBody read(const json& value)
    {
        const json& from = object(value);
        return {optional<std::string>(from, "contentType"), optional<std::string>(from, "content")};
    }
};

// Both parts are required, so a single header without a value makes the message around it
// unreadable.
template <>
struct JsonRecordReader<GraphHeader> {
    static GraphHeader read(const json& value)
    {
        const json& from = object(value);
        return {required<std::string>(from, "name"), required<std::string>(from, "value")};
    }
};

// The reason may be missing: {} still sets the message's removed member, and its presence alone is
// what the folder sync tests.
template <>
struct JsonRecordReader<GraphMessage::Removed> {
    static GraphMessage::Removed read(const json& value) { return {optional<std::string>(object(value), "reason")}; }
};

// Only the id is required, which lets removed delta entries, carrying little else, be read by the
// same reader as full messages.
template <>
struct JsonRecordReader<GraphMessage> {
    static GraphMessage read(const json& value)
    {
        using Recipients = std::vector<GraphRecipient>;
        const json& from = object(value);
        // Long runs of members have the same type, so the compiler will not catch a wrong order:
        // exchanging the received and sent times, for example, would silently misdate messages.
        return {required<std::string>(from, "id"), optional<std::string>(from, "conversationId"),
            optional<std::string>(from, "internetMessageId"), optional<std::string>(from, "subject"),
            optional<GraphRecipient>(from, "from"), optional<Recipients>(from, "toRecipients"),
            optional<Recipients>(from, "ccRecipients"), optional<Recipients>(from, "bccRecipients"),
            optional<Recipients>(from, "replyTo"), optional<std::string>(from, "receivedDateTime"),
            optional<std::string>(from, "sentDateTime"), optional<bool>(from, "isRead"),
            optional<bool>(from, "isDraft"), optional<GraphFlag>(from, "flag"), optional<bool>(from, "hasAttachments"),
            optional<std::string>(from, "bodyPreview"), optional<std::string>(from, "parentFolderId"),
            optional<std::vector<std::string>>(from, "categories"), optional<GraphBody>(from, "body"),
            optional<std::vector<GraphHeader>>(from, "internetMessageHeaders"),
            optional<GraphMessage::Removed>(from, "@removed")};
    }
};

// Reads the description of an attachment only; its content is not among the members.
template <>
struct JsonRecordReader<GraphAttachment> {
    static GraphAttachment read(const json& value)
    {
        const json& from = object(value);
        return {required<std::string>(from, "id"), optional<std::string>(from, "name"),
            optional<std::string>(from, "contentType"), optional<std::int64_t>(from, "size"),
            optional<bool>(from, "isInline"), optional<std::string>(from, "contentId")};
    }
};

// The name is required because the label mailbox's remote id and path are both built from it.
template <>
struct JsonRecordReader<GraphCategory> {
    static GraphCategory read(const json& value)
    {
        const json& from = object(value);
        return {required<std::string>(from, "displayName"), optional<std::string>(from, "color")};
    }
};

// A page without changes needs "value": []; a page lacking "value" is unreadable, as is one with a
// single unreadable message. Nothing here checks that one of the two links is present.
template <>
struct JsonRecordReader<GraphDeltaPage> {
    static GraphDeltaPage read(const json& value)
    {
        const json& from = object(value);
        return {required<std::vector<GraphMessage>>(from, "value"), optional<std::string>(from, "@odata.nextLink"),
            optional<std::string>(from, "@odata.deltaLink")};
    }
};

// One partial specialisation serves every list; the element type needs a reader of its own.
template <class Element>
struct JsonRecordReader<GraphListPage<Element>> {
    static GraphListPage<Element> read(const json& value)
    {
        const json& from = object(value);
        return {required<std::vector<Element>>(from, "value"), optional<std::string>(from, "@odata.nextLink")};
    }
};

// Other members are ignored, so any object with a string "id" can be read this way.
template <>
struct JsonRecordReader<GraphRef> {
    static GraphRef read(const json& value) { return {required<std::string>(object(value), "id")}; }
};

template <>
struct JsonRecordReader<GraphUploadSession> {
    static GraphUploadSession read(const json& value)
    {
        return {required<std::string>(object(value), "uploadUrl")};
    }
};

template <>
struct JsonRecordReader<GraphErrorEnvelope::Inner> {
    static GraphErrorEnvelope::Inner read(const json& value) { return {optional<std::string>(object(value), "code")}; }
};

// {} gives an envelope without an error, and {"error": {}} an error without a code; {"error":
// "text"} is unreadable, since the inner record must be an object.
template <>
struct JsonRecordReader<GraphErrorEnvelope> {
    static GraphErrorEnvelope read(const json& value)
    {
        return {optional<GraphErrorEnvelope::Inner>(object(value), "error")};
    }
};

// The fallback is not checked for emptiness: the result can be an empty string, or nothing when
// neither member was sent.
std::optional<std::string> GraphUser::primaryAddress() const
{
    if (mail && !mail->empty()) {
        return mail;
    }
    return userPrincipalName;
}

// Defined here rather than in the header, which keeps the JSON library out of the header. The
// price is that only the records instantiated below can be used by other sources.
template <class Record>
std::optional<Record> readGraphRecord(std::string_view body)
{
    return JsonRecords::read<Record>(body);
}

// Each record that callers read needs a line here, or the program fails to link; the type is
// deduced from the return type. List pages need one line per element type, and all of them must
// follow the readers above.
template std::optional<GraphUser> readGraphRecord(std::string_view);
template std::optional<GraphFolder> readGraphRecord(std::string_view);
template std::optional<GraphMessage> readGraphRecord(std::string_view);
template std::optional<GraphDeltaPage> readGraphRecord(std::string_view);
template std::optional<GraphListPage<GraphFolder>> readGraphRecord(std::string_view);
template std::optional<GraphListPage<GraphCategory>> readGraphRecord(std::string_view);
template std::optional<GraphListPage<GraphAttachment>> readGraphRecord(std::string_view);
template std::optional<GraphListPage<GraphRef>> readGraphRecord(std::string_view);
template std::optional<GraphRef> readGraphRecord(std::string_view);
template std::optional<GraphUploadSession> readGraphRecord(std::string_view);
template std::optional<GraphErrorEnvelope> readGraphRecord(std::string_view);

}  // namespace corvane
