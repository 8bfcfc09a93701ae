/*
 * Gives each screener folder error its what() text, derived from the kind.
 */
#include "Automation/ScreenerError.h"

namespace corvane {

namespace {

// For diagnosis only.
const char* describe(ScreenerError::Case kind)
{
    switch (kind) {
    case ScreenerError::Case::noFolder:
        return "ScreenerError.noFolder";
    case ScreenerError::Case::invalidFolder:
        return "ScreenerError.invalidFolder";
    case ScreenerError::Case::deletingFolder:
        return "ScreenerError.deletingFolder";
    }
    // Reached only by a value outside the enum; leaving out a default lets compilers warn when a
    // new case is not handled above.
    return "ScreenerError";
}

}  // namespace

ScreenerError::ScreenerError(Case kind)
    : std::runtime_error(describe(kind))
    , kind_(kind)
{
}

}  // namespace corvane
