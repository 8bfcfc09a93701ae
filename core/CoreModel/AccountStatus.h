#pragma once

#include "CoreModel/EnumRawValues.h"

#include <array>
#include <string_view>
#include <utility>

namespace corvane {

// Whether the sync scheduler takes an account, leaves it out, or reports that it needs sign-in.
enum class AccountStatus {
    active,
    paused,
    error,
};

template <>
struct EnumRawValues<AccountStatus> {
    static constexpr std::string_view typeName = "AccountStatus";
    static constexpr bool listsAllCases = true;
    static constexpr std::array<std::pair<AccountStatus, std::string_view>, 3> cases{{
        {AccountStatus::active, "active"},
        {AccountStatus::paused, "paused"},
        {AccountStatus::error, "error"},
    }};
};

}  // namespace corvane
