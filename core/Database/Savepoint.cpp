/*
 * Opens a named savepoint on a connection and undoes its part of the transaction on destruction,
 * unless release() succeeded first.
 */
#include "Database/Savepoint.h"

#include "Database/Connection.h"
#include "Database/DatabaseError.h"
#include "Platform/Ascii.h"
#include "Platform/Log.h"

#include <algorithm>
#include <stdexcept>

namespace corvane {

Savepoint::Savepoint(Connection& connection, std::string_view name)
    : connection_(connection)
    , name_(name)
{
    // The name is joined into the SQL text, since a savepoint name cannot be a bound parameter.
    const bool plain = !name_.empty() && std::all_of(name_.begin(), name_.end(), [](char c) {
        return Ascii::isLower(c) || Ascii::isUpper(c) || (c >= '0' && c <= '9') || c == '_';
    });
    if (!plain) {
        throw std::invalid_argument("savepoint name: letters, digits and underscores only");
    }
    connection_.prepare("SAVEPOINT " + name_).run();
}

Savepoint::~Savepoint()
{
    // A failure that ended the whole transaction took the savepoint with it.
    if (!open_ || !connection_.isInTransaction()) {
        return;
    }
    try {
        // ROLLBACK TO undoes the changes but leaves the savepoint on the stack, so RELEASE must
        // follow.
        connection_.prepare("ROLLBACK TO " + name_).run();
        connection_.prepare("RELEASE " + name_).run();
    } catch (const DatabaseError& error) {
        Log::error("storage", std::string("Återställningen till en sparpunkt misslyckades: ") + error.what());
    }
}

void Savepoint::release()
{
    connection_.prepare("RELEASE " + name_).run();
    // Reached only when RELEASE succeeded; if it throws, the destructor still rolls back.
    open_ = false;
}

}  // namespace corvane
