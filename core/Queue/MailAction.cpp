#include "Queue/MailAction.h"

namespace corvane {

namespace {

// In the variant's order; the payload JSON names the case with these keys.
constexpr std::array<std::string_view, 9> caseNames{
    "setSeen",
    "setFlagged",
    "move",
    "archive",
    "trash",
    "send",
    "saveDraft",
    "deleteDraft",
    "label",
};

static_assert(std::variant_size_v<MailAction::Value> == caseNames.size());
static_assert(std::variant_size_v<MailAction::Value> == EnumRawValues<MailAction::Kind>::cases.size());

}  // namespace

std::string_view MailAction::caseName(Kind kind)
{
    return caseNames[static_cast<std::size_t>(kind)];
}

}  // namespace corvane
