#pragma once

#include <exception>
#include <string>

namespace corvane {

// Why the mail database could not be opened, as the database error view explains it.
struct DatabaseFailure {
    enum class Reason {
        // Written by a newer build: this one refuses it and leaves it untouched.
        newerSchema,
        // A migration failed and the copy taken before it was put back.
        restoredFromBackup,
        // A migration failed on a database that had no earlier state worth a backup.
        migrationFailed,
        // The file is damaged or is no database.
        corrupt,
        // Anything else: the data folder is missing, the disk is full, ...
        other,
    };

    Reason reason = Reason::other;
    // The error's own description, shown verbatim for diagnosis.
    std::string details;

    // Classifies a caught error; `error` may hold anything.
    static DatabaseFailure from(std::exception_ptr error);
};

}  // namespace corvane
