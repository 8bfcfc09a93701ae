#pragma once

#include "CoreModel/EnumRawValues.h"

#include <array>
#include <string_view>
#include <utility>

namespace corvane {

// The screener's verdict on a first-time sender. A message column admits only pending and blocked.
enum class ScreenerDecision {
    pending,
    allowed,
    blocked,
};

template <>
struct EnumRawValues<ScreenerDecision> {
    static constexpr std::string_view typeName = "ScreenerDecision";
    static constexpr std::array<std::pair<ScreenerDecision, std::string_view>, 3> cases{{
        {ScreenerDecision::pending, "pending"},
        {ScreenerDecision::allowed, "allowed"},
        {ScreenerDecision::blocked, "blocked"},
    }};
};

}  // namespace corvane
