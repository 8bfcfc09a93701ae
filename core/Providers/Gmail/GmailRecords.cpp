/*
 * Turns the JSON text of a Gmail answer into typed records. readGmailRecord parses the text with a
 * HeaderEntryLimit as the parse callback, which prunes long header lists while the tree is being
 * built; the JsonRecordReader specialisation of the wanted record then picks its members out of
 * that tree. Readers nest: a message's payload goes to the part reader, which recurses through
 * readPart with a depth count. A specialisation must be declared before the first use that would
 * instantiate it, so the readers of inner records stand above those of the records that hold them.
 */
#include "Providers/Gmail/GmailRecords.h"

#include "Coding/JsonRecordReading.h"
#include "Platform/Ascii.h"

#include <nlohmann/json.hpp>

#include <utility>
#include <vector>

namespace corvane {

using nlohmann::json;
using JsonRecords::object;
using JsonRecords::optional;
using JsonRecords::required;

template <>
struct JsonRecordReader<GmailProfile> {
    static GmailProfile read(const json& value)
    {
        const json& from = object(value);
        // The braces fill the record by position, here and in the readers below, so their order
        // must follow the order of the fields in the struct. Two strings swapped would still
        // compile.
        return {required<std::string>(from, "emailAddress"), required<std::string>(from, "historyId")};
    }
};

template <>
struct JsonRecordReader<GmailLabel> {
    static GmailLabel read(const json& value)
    {
        const json& from = object(value);
        return {required<std::string>(from, "id"), required<std::string>(from, "name"),
            optional<std::string>(from, "type"), optional<std::string>(from, "labelListVisibility"),
            optional<std::int64_t>(from, "messagesUnread")};
    }
};

template <>
struct JsonRecordReader<GmailMessageRef> {
    static GmailMessageRef read(const json& value)
    {
        const json& from = object(value);
        return {required<std::string>(from, "id"), optional<std::string>(from, "threadId")};
    }
};

template <>
struct JsonRecordReader<GmailHeader> {
    static GmailHeader read(const json& value)
    {
        const json& from = object(value);
        return {required<std::string>(from, "name"), required<std::string>(from, "value")};
    }
};

template <>
struct JsonRecordReader<GmailBody> {
    static GmailBody read(const json& value)
    {
        const json& from = object(value);
        // No member is required, so a body with neither data nor an attachment id still reads as a
        // record; callers have to test for both.
        return {optional<std::string>(from, "attachmentId"), optional<std::int64_t>(from, "size"),
            optional<std::string>(from, "data")};
    }
};

namespace {

// MIME trees this deep come only from hostile mail; their deeper parts are left out rather than
// read, walked and freed by recursion as deep as the JSON.
constexpr int deepestPart = 100;

// Calls itself for the children instead of reading them as an optional list of GmailPart, because
// the list reader has no way to pass the depth on. The root is depth 0, so a part at depth 100
// keeps its own headers and body while its children are dropped.
GmailPart readPart(const json& value, int depth)
{
    const json& from = object(value);
    GmailPart part{optional<std::string>(from, "partId"), optional<std::string>(from, "mimeType"),
        optional<std::string>(from, "filename"), optional<std::vector<GmailHeader>>(from, "headers"),
        optional<GmailBody>(from, "body"), std::nullopt};
    const auto children = from.find("parts");
    // A part cut off at the depth limit looks like a leaf: `parts` stays absent, just as when the
    // key is missing or null. The limit is tested before the type, so at that depth a "parts" that
    // is no array is not an error either.
    if (children == from.end() || children->is_null() || depth >= deepestPart) {
        return part;
    }
    if (!children->is_array()) {
        throw JsonCodingError(JsonCodingError::Reason::typeMismatch, "expected an array");
    }
    // Set before the loop, so an empty array gives a present but empty list, not an absent one.
    part.parts.emplace();
    part.parts->reserve(children->size());
    for (const json& child : *children) {
        part.parts->push_back(readPart(child, depth + 1));
    }
    return part;
}

}  // namespace

template <>
struct JsonRecordReader<GmailPart> {
    // Counting starts again at 0 for a part read on its own and for a message's payload.
    static GmailPart read(const json& value) { return readPart(value, 0); }
};

template <>
struct JsonRecordReader<GmailMessage> {
    static GmailMessage read(const json& value)
    {
        const json& from = object(value);
        return {required<std::string>(from, "id"), required<std::string>(from, "threadId"),
            optional<std::vector<std::string>>(from, "labelIds"), optional<std::string>(from, "snippet"),
            optional<std::string>(from, "historyId"), optional<std::string>(from, "internalDate"),
            optional<std::int64_t>(from, "sizeEstimate"), optional<GmailPart>(from, "payload")};
    }
};

template <>
struct JsonRecordReader<GmailHistoryRecord::MessageChange> {
    static GmailHistoryRecord::MessageChange read(const json& value)
    {
        // Just the message reference is read from a change. Which labels were added or removed is
        // not kept, so one type serves all four lists of a history record, and a user of it has to
        // fetch the message for its present labels.
        return {required<GmailMessageRef>(object(value), "message")};
    }
};

template <>
struct JsonRecordReader<GmailHistoryRecord> {
    static GmailHistoryRecord read(const json& value)
    {
        using Changes = std::vector<GmailHistoryRecord::MessageChange>;
        const json& from = object(value);
        // Four lists of the same type in a row: additions and deletions exchanged here would
        // compile and make the sync delete new mail.
        return {required<std::string>(from, "id"), optional<Changes>(from, "messagesAdded"),
            optional<Changes>(from, "messagesDeleted"), optional<Changes>(from, "labelsAdded"),
            optional<Changes>(from, "labelsRemoved")};
    }
};

template <>
struct JsonRecordReader<GmailHistoryPage> {
    static GmailHistoryPage read(const json& value)
    {
        const json& from = object(value);
        // The history id is required although the list is optional: a page without changes is
        // normal, but the sync stores this id as its next starting point.
        return {optional<std::vector<GmailHistoryRecord>>(from, "history"),
            optional<std::string>(from, "nextPageToken"), required<std::string>(from, "historyId")};
    }
};

template <>
struct JsonRecordReader<GmailSendAs> {
    static GmailSendAs read(const json& value)
    {
        const json& from = object(value);
        return {required<std::string>(from, "sendAsEmail"), optional<std::string>(from, "displayName"),
            optional<bool>(from, "isDefault"), optional<bool>(from, "isPrimary"),
            optional<std::string>(from, "verificationStatus")};
    }
};

template <>
struct JsonRecordReader<GmailDraftRef> {
    static GmailDraftRef read(const json& value) { return {required<std::string>(object(value), "id")}; }
};

template <>
struct JsonRecordReader<GmailLabelList> {
    static GmailLabelList read(const json& value)
    {
        // An answer without the key is an empty list to the caller, not an unreadable answer; the
        // other two list readers behave the same way.
        return {optional<std::vector<GmailLabel>>(object(value), "labels")};
    }
};

template <>
struct JsonRecordReader<GmailMessageList> {
    static GmailMessageList read(const json& value)
    {
        const json& from = object(value);
        return {optional<std::vector<GmailMessageRef>>(from, "messages"), optional<std::string>(from, "nextPageToken")};
    }
};

template <>
struct JsonRecordReader<GmailSendAsList> {
    static GmailSendAsList read(const json& value)
    {
        return {optional<std::vector<GmailSendAs>>(object(value), "sendAs")};
    }
};

template <>
struct JsonRecordReader<GmailErrorEnvelope::Inner::Item> {
    static GmailErrorEnvelope::Inner::Item read(const json& value)
    {
        return {optional<std::string>(object(value), "reason")};
    }
};

template <>
struct JsonRecordReader<GmailErrorEnvelope::Inner> {
    static GmailErrorEnvelope::Inner read(const json& value)
    {
        const json& from = object(value);
        return {optional<std::vector<GmailErrorEnvelope::Inner::Item>>(from, "errors"),
            optional<std::string>(from, "status")};
    }
};

template <>
struct JsonRecordReader<GmailErrorEnvelope> {
    static GmailErrorEnvelope read(const json& value)
    {
        // A JSON object without "error" still reads as an envelope, with `error` absent. An
        // "error" of another type, such as a plain string, makes the envelope unreadable.
        return {optional<GmailErrorEnvelope::Inner>(object(value), "error")};
    }
};

std::optional<std::string> GmailPart::header(std::string_view name) const
{
    // Absent headers and a name that is not found give the same result, so a caller cannot tell
    // them apart.
    if (!headers) {
        return std::nullopt;
    }
    for (const GmailHeader& header : *headers) {
        if (Ascii::equalsIgnoringCase(header.name, name)) {
            return header.value;
        }
    }
    return std::nullopt;
}

// Named, not anonymous: the parse callback of the exported reader holds one.
namespace GmailRecordsParsing {

// Keeps the first GmailPart::mostHeaderEntries entries of every "headers" array and drops later
// ones before they are built, so that a hostile answer with a million headers costs its text and
// not a tree many times its size. One per parse.
class HeaderEntryLimit {
public:
    // Called by the JSON parser for its events; returning false discards the value the event is
    // about. `depth` is the nesting level: in a whole message the payload's headers array starts
    // at 2, its entries at 3, and their name and value strings lie at 4.
    bool keep(int depth, json::parse_event_t event, const json& parsed)
    {
        // Cleared on whatever event comes next, so an array counts as a headers array only when it
        // is the direct value of the key. With "headers": 5, the number uses the flag up and a
        // later array is not affected.
        const bool afterHeadersKey = std::exchange(headersKeyRead_, false);
        switch (event) {
        case json::parse_event_t::key:
            headersKeyRead_ = parsed == "headers";
            break;
        case json::parse_event_t::array_start:
            // Arrays under other keys are pushed too, because array_end pops without asking which
            // kind of array has ended.
            arrays_.push_back(Array{.depth = depth, .holdsHeaders = afterHeadersKey});
            break;
        case json::parse_event_t::array_end:
            if (!arrays_.empty()) {
                arrays_.pop_back();
            }
            break;
        case json::parse_event_t::object_start:
        case json::parse_event_t::value:
            // An entry of a headers array: one level below the array.
            if (!arrays_.empty() && arrays_.back().holdsHeaders && arrays_.back().depth + 1 == depth) {
                // Counted first, then compared: the 500th entry makes the count 500 and is kept,
                // the 501st makes it 501 and is dropped. The strings inside an entry lie two
                // levels below the array and are not counted.
                return ++arrays_.back().entries <= GmailPart::mostHeaderEntries;
            }
            break;
        case json::parse_event_t::object_end:
            break;
        }
        return true;
    }

private:
    // An array that has been entered, with the level it started at and the entries counted so far.
    struct Array {
        int depth = 0;
        bool holdsHeaders = false;
        std::size_t entries = 0;
    };

    std::vector<Array> arrays_;
    // True only between a "headers" key and the event that follows it.
    bool headersKeyRead_ = false;
};

}  // namespace GmailRecordsParsing

template <class Record>
std::optional<Record> readGmailRecord(std::string_view body)
{
    // A fresh limit for each call, so no count or open array carries over from another answer. The
    // callback holds it by reference, so it has to outlive the read.
    GmailRecordsParsing::HeaderEntryLimit limit;
    return JsonRecords::read<Record>(
        body, [&limit](int depth, json::parse_event_t event, json& parsed) { return limit.keep(depth, event, parsed); });
}

// The template's body is visible only here, so other sources can link just to the instantiations
// listed. A new top-level record needs its reader above and a line here.
template std::optional<GmailProfile> readGmailRecord(std::string_view);
template std::optional<GmailLabel> readGmailRecord(std::string_view);
template std::optional<GmailMessageRef> readGmailRecord(std::string_view);
template std::optional<GmailBody> readGmailRecord(std::string_view);
template std::optional<GmailPart> readGmailRecord(std::string_view);
template std::optional<GmailMessage> readGmailRecord(std::string_view);
template std::optional<GmailHistoryPage> readGmailRecord(std::string_view);
template std::optional<GmailSendAs> readGmailRecord(std::string_view);
template std::optional<GmailDraftRef> readGmailRecord(std::string_view);
template std::optional<GmailLabelList> readGmailRecord(std::string_view);
template std::optional<GmailMessageList> readGmailRecord(std::string_view);
template std::optional<GmailSendAsList> readGmailRecord(std::string_view);
template std::optional<GmailErrorEnvelope> readGmailRecord(std::string_view);

}  // namespace corvane
