#pragma once

#include "App/DatabaseFailure.h"
#include "Storage/StorageLocation.h"

#include <functional>
#include <memory>
#include <optional>

namespace corvane {

class AppDatabase;

// What the program starts with: the opened mail database, or why there is none. The application
// model takes this decision over once it exists; until then the entry makes it here, before the
// main window shows.
struct StartupState {
    std::shared_ptr<AppDatabase> database;
    std::optional<DatabaseFailure> failure;

    // Opens (and migrates) the database in the folder `locate` names. Never throws: a failure,
    // also of `locate`, becomes `failure` and is logged.
    static StartupState openDatabase(const std::function<StorageLocation()>& locate);
};

}  // namespace corvane
