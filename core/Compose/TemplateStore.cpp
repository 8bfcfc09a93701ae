/*
 * Lists, saves and deletes mail templates, with a record mapping that ties the template's fields
 * to its table. Saving works on its own copy of the template, normalises it, stores it and hands
 * that copy back, so callers should go on with the returned value.
 */
#include "Compose/TemplateStore.h"

#include "Database/Connection.h"
#include "Database/RecordMapping.h"
#include "Platform/Unicode.h"

#include <tuple>

namespace corvane {

template <>
struct RecordMapping<MailTemplate> : AutoIncrementedRecord {
    static constexpr std::string_view databaseTableName = "template";
    static constexpr auto fields = std::tuple{
        field("id", &MailTemplate::id),
        field("name", &MailTemplate::name),
        field("subject", &MailTemplate::subject),
        field("body", &MailTemplate::body),
        field("createdAt", &MailTemplate::createdAt),
        field("updatedAt", &MailTemplate::updatedAt),
    };
};

TemplateStore::TemplateStore(MailStore store)
    : store_(std::move(store))
{
}

std::vector<MailTemplate> TemplateStore::templates() const
{
    return store_.database()->reader().read([](Connection& db) {
        // A row that was never changed may have no change time; it then reads as its creation
        // time, so the field is filled whenever a creation time exists.
        return fetchAll<MailTemplate>(db,
            "SELECT id, name, subject, body, created_at, coalesce(updated_at, created_at) AS updated_at "
            "FROM template ORDER BY name COLLATE NOCASE");
    });
}

MailTemplate TemplateStore::saveTemplate(MailTemplate mailTemplate) const
{
    mailTemplate.name = Unicode::trimmed(mailTemplate.name);
    mailTemplate.updatedAt = store_.clock().now();
    // The save runs on the local copy by reference, so an id given to a new row is in the template
    // returned below.
    store_.database()->writer().write([&](Connection& db) { save(db, mailTemplate); });
    return mailTemplate;
}

void TemplateStore::deleteTemplate(std::int64_t id) const
{
    store_.database()->writer().write([&](Connection& db) { deleteByKey<MailTemplate>(db, id); });
}

}  // namespace corvane
