#pragma once

#include "CoreModel/EnumRawValues.h"

#include <array>
#include <string_view>
#include <utility>

namespace corvane {

// How much of a message body is held locally. Partial: the body was fetched but could not be
// decoded (its MIME structure was refused as too deep or too wide, or did not parse), so no text
// of it is held; it is not fetched again, and the reader says why it shows nothing.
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
