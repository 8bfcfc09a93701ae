/*
 * Sorts a caught exception into the reasons the user can be told about, by rethrowing it and
 * catching it by type.
 */
#include "App/DatabaseFailure.h"

#include "Platform/Log.h"
#include "Database/DatabaseError.h"
#include "Database/DatabaseOpenError.h"

namespace corvane {

DatabaseFailure DatabaseFailure::from(std::exception_ptr error)
{
    // Starts as the catch-all reason with the description filled in, so an exception matched by no
    // case below, or a null pointer, still gives a usable result.
    DatabaseFailure failure{.reason = Reason::other, .details = Log::describe(error)};
    try {
        if (error) {
            std::rethrow_exception(error);
        }
    } catch (const DatabaseOpenError& openError) {
        switch (openError.kind()) {
        case DatabaseOpenError::Case::newerSchema:
            failure.reason = Reason::newerSchema;
            break;
        case DatabaseOpenError::Case::migrationFailedRestored:
            failure.reason = Reason::restoredFromBackup;
            break;
        case DatabaseOpenError::Case::migrationFailed:
            failure.reason = Reason::migrationFailed;
            break;
        }
    } catch (const DatabaseError& databaseError) {
        // Other kinds of database error keep Reason::other.
        if (databaseError.kind() == DatabaseError::Kind::corrupt) {
            failure.reason = Reason::corrupt;
        }
    } catch (...) {
    }
    return failure;
}

}  // namespace corvane
