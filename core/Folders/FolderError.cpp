/*
 * Gives each refusal case a fixed text for what(), while the case itself is kept for callers to
 * branch on.
 */
#include "Folders/FolderError.h"

namespace corvane {

namespace {

// For diagnosis only.
const char* describe(FolderError::Case kind)
{
    switch (kind) {
    case FolderError::Case::invalidName:
        return "FolderError.invalidName";
    case FolderError::Case::duplicate:
        return "FolderError.duplicate";
    case FolderError::Case::notManageable:
        return "FolderError.notManageable";
    case FolderError::Case::invalidParent:
        return "FolderError.invalidParent";
    }
    // Reached only by a value outside the enumerators, so what() has a text even then.
    return "FolderError";
}

}  // namespace

FolderError::FolderError(Case kind)
    : std::runtime_error(describe(kind))
    , kind_(kind)
{
}

}  // namespace corvane
