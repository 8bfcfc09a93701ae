/*
 * Builds the unsubscribe errors through three factories, each fixing the kind and its message
 * text; only server() carries a status of the caller's, the other two store 0.
 */
#include "Automation/UnsubscribeError.h"

#include <string>

namespace corvane {

namespace {

std::string describe(UnsubscribeError::Case kind, int status)
{
    switch (kind) {
    case UnsubscribeError::Case::server:
        return "UnsubscribeError.server(" + std::to_string(status) + ")";
    case UnsubscribeError::Case::notAvailable:
        return "UnsubscribeError.notAvailable";
    case UnsubscribeError::Case::noSender:
        return "UnsubscribeError.noSender";
    }
    // Reached only by a value outside the enumerators, as each case above returns. The switch has
    // no default, so compilers can warn when a new case is left out.
    return "UnsubscribeError";
}

}  // namespace

UnsubscribeError::UnsubscribeError(Case kind, int status)
    : std::runtime_error(describe(kind, status))
    , kind_(kind)
    , status_(status)
{
}

UnsubscribeError UnsubscribeError::server(int status)
{
    return UnsubscribeError(Case::server, status);
}

UnsubscribeError UnsubscribeError::notAvailable()
{
    return UnsubscribeError(Case::notAvailable, 0);
}

UnsubscribeError UnsubscribeError::noSender()
{
    return UnsubscribeError(Case::noSender, 0);
}

}  // namespace corvane
