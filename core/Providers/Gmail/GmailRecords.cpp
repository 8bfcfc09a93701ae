#include "Providers/Gmail/GmailRecords.h"

#include "Coding/JsonCoding.h"
#include "Platform/Ascii.h"

#include <nlohmann/json.hpp>

namespace corvane {

namespace {

using nlohmann::json;

// How one JSON value reads as a member type; a value of another shape throws JsonCodingError.
template <class T>
struct Reader {
    static T read(const json& value) { return JsonCoding<T>::decode(value); }
};

template <class T>
struct Reader<std::vector<T>> {
    static std::vector<T> read(const json& value)
    {
        if (!value.is_array()) {
            throw JsonCodingError(JsonCodingError::Reason::typeMismatch, "expected an array");
        }
        std::vector<T> elements;
        elements.reserve(value.size());
        for (const json& element : value) {
            elements.push_back(Reader<T>::read(element));
        }
        return elements;
    }
};

const json& object(const json& value)
{
    if (!value.is_object()) {
        throw JsonCodingError(JsonCodingError::Reason::typeMismatch, "expected an object");
    }
    return value;
}

template <class T>
T required(const json& from, const char* key)
{
    const auto member = from.find(key);
    if (member == from.end()) {
        throw JsonCodingError(JsonCodingError::Reason::missingMember, key);
    }
    return Reader<T>::read(*member);
}

template <class T>
std::optional<T> optional(const json& from, const char* key)
{
    const auto member = from.find(key);
    if (member == from.end() || member->is_null()) {
        return std::nullopt;
    }
    return Reader<T>::read(*member);
}

template <>
struct Reader<GmailProfile> {
    static GmailProfile read(const json& value)
    {
        const json& from = object(value);
        return {required<std::string>(from, "emailAddress"), required<std::string>(from, "historyId")};
    }
};

template <>
struct Reader<GmailLabel> {
    static GmailLabel read(const json& value)
    {
        const json& from = object(value);
        return {required<std::string>(from, "id"), required<std::string>(from, "name"),
            optional<std::string>(from, "type"), optional<std::string>(from, "labelListVisibility"),
            optional<std::int64_t>(from, "messagesUnread")};
    }
};

template <>
struct Reader<GmailMessageRef> {
    static GmailMessageRef read(const json& value)
    {
        const json& from = object(value);
        return {required<std::string>(from, "id"), optional<std::string>(from, "threadId")};
    }
};

template <>
struct Reader<GmailHeader> {
    static GmailHeader read(const json& value)
    {
        const json& from = object(value);
        return {required<std::string>(from, "name"), required<std::string>(from, "value")};
    }
};

template <>
struct Reader<GmailBody> {
    static GmailBody read(const json& value)
    {
        const json& from = object(value);
        return {optional<std::string>(from, "attachmentId"), optional<std::int64_t>(from, "size"),
            optional<std::string>(from, "data")};
    }
};

// MIME trees this deep come only from hostile mail; their deeper parts are left out rather than
// read, walked and freed by recursion as deep as the JSON.
constexpr int deepestPart = 100;

GmailPart readPart(const json& value, int depth)
{
    const json& from = object(value);
    GmailPart part{optional<std::string>(from, "partId"), optional<std::string>(from, "mimeType"),
        optional<std::string>(from, "filename"), optional<std::vector<GmailHeader>>(from, "headers"),
        optional<GmailBody>(from, "body"), std::nullopt};
    const auto children = from.find("parts");
    if (children == from.end() || children->is_null() || depth >= deepestPart) {
        return part;
    }
    if (!children->is_array()) {
        throw JsonCodingError(JsonCodingError::Reason::typeMismatch, "expected an array");
    }
    part.parts.emplace();
    part.parts->reserve(children->size());
    for (const json& child : *children) {
        part.parts->push_back(readPart(child, depth + 1));
    }
    return part;
}

template <>
struct Reader<GmailPart> {
    static GmailPart read(const json& value) { return readPart(value, 0); }
};

template <>
struct Reader<GmailMessage> {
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
struct Reader<GmailHistoryRecord::MessageChange> {
    static GmailHistoryRecord::MessageChange read(const json& value)
    {
        return {required<GmailMessageRef>(object(value), "message")};
    }
};

template <>
struct Reader<GmailHistoryRecord> {
    static GmailHistoryRecord read(const json& value)
    {
        using Changes = std::vector<GmailHistoryRecord::MessageChange>;
        const json& from = object(value);
        return {required<std::string>(from, "id"), optional<Changes>(from, "messagesAdded"),
            optional<Changes>(from, "messagesDeleted"), optional<Changes>(from, "labelsAdded"),
            optional<Changes>(from, "labelsRemoved")};
    }
};

template <>
struct Reader<GmailHistoryPage> {
    static GmailHistoryPage read(const json& value)
    {
        const json& from = object(value);
        return {optional<std::vector<GmailHistoryRecord>>(from, "history"),
            optional<std::string>(from, "nextPageToken"), required<std::string>(from, "historyId")};
    }
};

template <>
struct Reader<GmailSendAs> {
    static GmailSendAs read(const json& value)
    {
        const json& from = object(value);
        return {required<std::string>(from, "sendAsEmail"), optional<std::string>(from, "displayName"),
            optional<bool>(from, "isDefault"), optional<bool>(from, "isPrimary"),
            optional<std::string>(from, "verificationStatus")};
    }
};

template <>
struct Reader<GmailDraftRef> {
    static GmailDraftRef read(const json& value) { return {required<std::string>(object(value), "id")}; }
};

template <>
struct Reader<GmailLabelList> {
    static GmailLabelList read(const json& value)
    {
        return {optional<std::vector<GmailLabel>>(object(value), "labels")};
    }
};

template <>
struct Reader<GmailMessageList> {
    static GmailMessageList read(const json& value)
    {
        const json& from = object(value);
        return {optional<std::vector<GmailMessageRef>>(from, "messages"), optional<std::string>(from, "nextPageToken")};
    }
};

template <>
struct Reader<GmailSendAsList> {
    static GmailSendAsList read(const json& value)
    {
        return {optional<std::vector<GmailSendAs>>(object(value), "sendAs")};
    }
};

template <>
struct Reader<GmailErrorEnvelope::Inner::Item> {
    static GmailErrorEnvelope::Inner::Item read(const json& value)
    {
        return {optional<std::string>(object(value), "reason")};
    }
};

template <>
struct Reader<GmailErrorEnvelope::Inner> {
    static GmailErrorEnvelope::Inner read(const json& value)
    {
        const json& from = object(value);
        return {optional<std::vector<GmailErrorEnvelope::Inner::Item>>(from, "errors"),
            optional<std::string>(from, "status")};
    }
};

template <>
struct Reader<GmailErrorEnvelope> {
    static GmailErrorEnvelope read(const json& value)
    {
        return {optional<GmailErrorEnvelope::Inner>(object(value), "error")};
    }
};

}  // namespace

std::optional<std::string> GmailPart::header(std::string_view name) const
{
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

template <class Record>
std::optional<Record> readGmailRecord(std::string_view body)
{
    const json value = json::parse(body, nullptr, false);
    if (value.is_discarded()) {
        return std::nullopt;
    }
    try {
        return Reader<Record>::read(value);
    } catch (const JsonCodingError&) {
        return std::nullopt;
    }
}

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
