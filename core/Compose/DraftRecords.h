/*
 * Defines how a draft is stored: a JSON object for each attachment, and a list that ties field
 * names to the members of Draft. The record helpers find both through template specializations, so
 * code that fetches, inserts or updates a Draft has to include this header before it does so.
 */
#pragma once

#include "Coding/JsonCoding.h"
#include "Compose/Draft.h"
#include "Compose/DraftAttachment.h"
#include "Database/RecordMapping.h"
#include "Storage/Records.h"

#include <nlohmann/json.hpp>

#include <string_view>
#include <tuple>

// The draft table's record mapping and the stored form of its attachment list.
namespace corvane {

// Every key but "contentId" is required; "contentId" is left out when absent.
template <>
struct JsonCoding<DraftAttachment> {
    // The keys must stay the same as in decode. Renaming a required one in both places would still
    // make the rows already written unreadable.
    static nlohmann::json encode(const DraftAttachment& value)
    {
        nlohmann::json object = nlohmann::json::object();
        object["id"] = value.id;
        object["filename"] = value.filename;
        object["mimeType"] = value.mimeType;
        if (value.contentId) {
            object["contentId"] = *value.contentId;
        }
        object["path"] = value.path;
        object["size"] = value.size;
        return object;
    }
    static DraftAttachment decode(const nlohmann::json& json)
    {
        // Designated initializers must follow the order in which DraftAttachment declares its
        // members.
        return DraftAttachment{
            .id = decodeJsonMember<std::string>(json, "id"),
            .filename = decodeJsonMember<std::string>(json, "filename"),
            .mimeType = decodeJsonMember<std::string>(json, "mimeType"),
            .contentId = decodeOptionalJsonMember<std::string>(json, "contentId"),
            .path = decodeJsonMember<std::string>(json, "path"),
            .size = decodeJsonMember<std::int64_t>(json, "size"),
        };
    }
};

// The id comes from the database on insert; DraftStore::createDraft relies on it being set in the
// draft it returns.
template <>
struct RecordMapping<Draft> : AutoIncrementedRecord {
    static constexpr std::string_view databaseTableName = "draft";
    // The names here are camel case while the SQL in DraftStore uses snake case: "filesDirectory"
    // is the column files_directory. Queries written by hand need the column form. A Draft member
    // that is not listed here is not saved.
    static constexpr auto fields = std::tuple{
        field("id", &Draft::id),
        field("accountId", &Draft::accountId),
        field("fromEmail", &Draft::fromEmail),
        field("fromName", &Draft::fromName),
        field("to", &Draft::to),
        field("cc", &Draft::cc),
        field("bcc", &Draft::bcc),
        field("subject", &Draft::subject),
        field("bodyText", &Draft::bodyText),
        field("bodyHtml", &Draft::bodyHtml),
        field("bodyRich", &Draft::bodyRich),
        field("isPlain", &Draft::isPlain),
        field("kind", &Draft::kind),
        field("parentMessageId", &Draft::parentMessageId),
        field("inReplyTo", &Draft::inReplyTo),
        field("references", &Draft::references),
        field("attachments", &Draft::attachments),
        field("filesDirectory", &Draft::filesDirectory),
        field("remoteId", &Draft::remoteId),
        field("remoteAccountId", &Draft::remoteAccountId),
        field("state", &Draft::state),
        field("createdAt", &Draft::createdAt),
        field("updatedAt", &Draft::updatedAt),
    };
};

}  // namespace corvane
