#pragma once

#include "Database/DatabaseMigrator.h"

#include <vector>

namespace corvane::Schema {

// The named migrations that build the database, in the order they apply.
const std::vector<Migration>& migrations();

// The migrations that compute data for rows that already exist.
void v4AttachmentKind(Connection& db);
void v6ContactsTemplates(Connection& db);
void v13SearchEntryLengths(Connection& db);

}  // namespace corvane::Schema
