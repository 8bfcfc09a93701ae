#pragma once

#include "CoreModel/EnumRawValues.h"

#include <array>
#include <string_view>
#include <utility>

namespace corvane {

// Provider identities are replaced as a set when the provider's list is saved again; manual ones stay.
enum class IdentitySource {
    provider,
    manual,
};

template <>
struct EnumRawValues<IdentitySource> {
    static constexpr std::string_view typeName = "IdentitySource";
    static constexpr std::array<std::pair<IdentitySource, std::string_view>, 2> cases{{
        {IdentitySource::provider, "provider"},
        {IdentitySource::manual, "manual"},
    }};
};

}  // namespace corvane
