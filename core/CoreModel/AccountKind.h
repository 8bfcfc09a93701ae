#pragma once

#include "CoreModel/EnumRawValues.h"

#include <array>
#include <string_view>
#include <utility>

namespace corvane {

// How an account is reached; selects its engine, sign-in path and keychain item name.
enum class AccountKind {
    imap,
    icloud,
    gmail,
    graph,
};

template <>
struct EnumRawValues<AccountKind> {
    static constexpr std::string_view typeName = "AccountKind";
    static constexpr bool listsAllCases = true;
    static constexpr std::array<std::pair<AccountKind, std::string_view>, 4> cases{{
        {AccountKind::imap, "imap"},
        {AccountKind::icloud, "icloud"},
        {AccountKind::gmail, "gmail"},
        {AccountKind::graph, "graph"},
    }};
};

}  // namespace corvane
