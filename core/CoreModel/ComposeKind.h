#pragma once

#include "CoreModel/EnumRawValues.h"

#include <array>
#include <string_view>
#include <utility>

namespace corvane {

// How a draft was started. The new-message case is stored as "new", a word C++ reserves.
enum class ComposeKind {
    newMessage,
    reply,
    replyAll,
    forward,
};

template <>
struct EnumRawValues<ComposeKind> {
    static constexpr std::string_view typeName = "ComposeKind";
    static constexpr bool listsAllCases = true;
    static constexpr std::array<std::pair<ComposeKind, std::string_view>, 4> cases{{
        {ComposeKind::newMessage, "new"},
        {ComposeKind::reply, "reply"},
        {ComposeKind::replyAll, "replyAll"},
        {ComposeKind::forward, "forward"},
    }};
};

}  // namespace corvane
