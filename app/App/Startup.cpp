/*
 * Opens the mail database and turns any exception into a StartupState that holds a failure instead
 * of a database.
 */
#include "App/Startup.h"

#include "Platform/Log.h"
#include "Storage/AppDatabase.h"

namespace corvane {

StartupState StartupState::openDatabase(const std::function<StorageLocation()>& locate)
{
    try {
        return StartupState{.database = AppDatabase::open(locate())};
    } catch (...) {
        DatabaseFailure failure = DatabaseFailure::from(std::current_exception());
        // Logged first, since the next line moves `failure` away.
        Log::error("app", "Databasen kunde inte öppnas: " + failure.details);
        return StartupState{.failure = std::move(failure)};
    }
}

}  // namespace corvane
