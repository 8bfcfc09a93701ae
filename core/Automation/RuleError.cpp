/*
 * Builds the exception thrown for a failed rule check. The base class takes its fixed text from
 * the case before kind_ is set, and callers tell cases apart through kind(), not the text.
 */
#include "Automation/RuleError.h"

namespace corvane {

namespace {

// For diagnosis only.
const char* describe(RuleError::Case kind)
{
    switch (kind) {
    case RuleError::Case::emptyName:
        return "RuleError.emptyName";
    case RuleError::Case::noConditions:
        return "RuleError.noConditions";
    case RuleError::Case::emptyConditionValue:
        return "RuleError.emptyConditionValue";
    case RuleError::Case::noActions:
        return "RuleError.noActions";
    case RuleError::Case::targetNeedsAccount:
        return "RuleError.targetNeedsAccount";
    case RuleError::Case::invalidTarget:
        return "RuleError.invalidTarget";
    case RuleError::Case::deletingTarget:
        return "RuleError.deletingTarget";
    }
    // Reached only by a value outside the enumerators.
    return "RuleError";
}

}  // namespace

RuleError::RuleError(Case kind)
    : std::runtime_error(describe(kind))
    , kind_(kind)
{
}

}  // namespace corvane
