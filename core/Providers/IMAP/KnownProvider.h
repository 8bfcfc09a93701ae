#pragma once

#include "CoreModel/EnumRawValues.h"

#include <array>
#include <string_view>
#include <utility>

namespace corvane {

// The consumer mail providers whose settings are built in.
enum class KnownProvider {
    icloud,
    gmail,
    microsoft,
};

template <>
struct EnumRawValues<KnownProvider> {
    static constexpr std::string_view typeName = "KnownProvider";
    static constexpr std::array<std::pair<KnownProvider, std::string_view>, 3> cases{{
        {KnownProvider::icloud, "icloud"},
        {KnownProvider::gmail, "gmail"},
        {KnownProvider::microsoft, "microsoft"},
    }};
};

}  // namespace corvane
