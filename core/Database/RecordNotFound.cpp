/*
 * Builds the exception's message while both strings are still whole; the base class is initialised
 * before they move into the fields.
 */
#include "Database/RecordNotFound.h"

#include <utility>

namespace corvane {

RecordNotFound::RecordNotFound(std::string table, std::string key)
    : std::runtime_error("no row in \"" + table + "\" with " + (key.empty() ? std::string("an absent key") : key))
    , table_(std::move(table))
    , key_(std::move(key))
{
}

}  // namespace corvane
