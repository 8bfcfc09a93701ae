#pragma once

#include <stdexcept>

namespace corvane {

// Why a rule cannot be saved, the first check of its validation that failed. It carries no user
// text: the application shows each case through its own localisation key.
class RuleError : public std::runtime_error {
public:
    enum class Case { emptyName, noConditions, emptyConditionValue, noActions, targetNeedsAccount, invalidTarget, deletingTarget };

    explicit RuleError(Case kind);

    Case kind() const noexcept { return kind_; }

    friend bool operator==(const RuleError& lhs, const RuleError& rhs) noexcept { return lhs.kind_ == rhs.kind_; }

private:
    Case kind_;
};

}  // namespace corvane
