#pragma once

#include "CoreModel/EnumRawValues.h"

#include <array>
#include <string_view>
#include <utility>

namespace corvane {

// How much of a message body is held locally; nothing produces partial, but it is stored like the others.
enum class BodyState {
    none,
    partial,
    full,
};

template <>
struct EnumRawValues<BodyState> {
    static constexpr std::string_view typeName = "BodyState";
    static constexpr std::array<std::pair<BodyState, std::string_view>, 3> cases{{
        {BodyState::none, "none"},
        {BodyState::partial, "partial"},
        {BodyState::full, "full"},
    }};
};

}  // namespace corvane
