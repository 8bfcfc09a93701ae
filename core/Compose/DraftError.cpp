/*
 * Pairs each draft error case with a fixed text: the factories go through the one private
 * constructor, so the kind a handler compares and the what() text come from the same value.
 */
#include "Compose/DraftError.h"

namespace corvane {

namespace {

const char* describe(DraftError::Case kind)
{
    switch (kind) {
    case DraftError::Case::notFound:
        return "DraftError.notFound";
    case DraftError::Case::noRecipients:
        return "DraftError.noRecipients";
    }
    return "DraftError";
}

}  // namespace

DraftError::DraftError(Case kind)
    : std::runtime_error(describe(kind))
    , kind_(kind)
{
}

DraftError DraftError::notFound()
{
    return DraftError(Case::notFound);
}

DraftError DraftError::noRecipients()
{
    return DraftError(Case::noRecipients);
}

}  // namespace corvane
