#pragma once

#include "CoreModel/EnumRawValues.h"

#include <array>
#include <string_view>
#include <utility>

namespace corvane {

// The per-account choice of AI assistance; stored and carried only.
enum class AIMode {
    off,
    corvane,
    byok,
};

template <>
struct EnumRawValues<AIMode> {
    static constexpr std::string_view typeName = "AIMode";
    static constexpr bool listsAllCases = true;
    static constexpr std::array<std::pair<AIMode, std::string_view>, 3> cases{{
        {AIMode::off, "off"},
        {AIMode::corvane, "corvane"},
        {AIMode::byok, "byok"},
    }};
};

}  // namespace corvane
