/*
 * Builds the exception for each reason an open can fail over its schema, through factory functions
 * that pair a case with the details it carries and a readable message.
 */
#include "Database/DatabaseOpenError.h"

namespace corvane {

namespace {

std::string describe(
    DatabaseOpenError::Case kind, const std::string& underlying, const std::optional<std::filesystem::path>& backup)
{
    // The restored case dereferences the backup, so it must come with a path; its factory requires
    // one.
    switch (kind) {
    case DatabaseOpenError::Case::migrationFailedRestored:
        return "database migration failed and the backup " + backup->string() + " was restored: " + underlying;
    case DatabaseOpenError::Case::migrationFailed:
        return "database migration failed: " + underlying;
    case DatabaseOpenError::Case::newerSchema:
        return "the database was written by a newer version of Corvane";
    }
    return {};
}

}  // namespace

// The base class is initialised first, so the message is composed before the strings are moved
// into the members.
DatabaseOpenError::DatabaseOpenError(Case kind, std::string underlying, std::optional<std::filesystem::path> backup)
    : std::runtime_error(describe(kind, underlying, backup))
    , kind_(kind)
    , underlying_(std::move(underlying))
    , backup_(std::move(backup))
{
}

DatabaseOpenError DatabaseOpenError::migrationFailedRestored(std::string underlying, std::filesystem::path backup)
{
    return DatabaseOpenError(Case::migrationFailedRestored, std::move(underlying), std::move(backup));
}

DatabaseOpenError DatabaseOpenError::migrationFailed(std::string underlying)
{
    return DatabaseOpenError(Case::migrationFailed, std::move(underlying), std::nullopt);
}

DatabaseOpenError DatabaseOpenError::newerSchema()
{
    return DatabaseOpenError(Case::newerSchema, {}, std::nullopt);
}

}  // namespace corvane
