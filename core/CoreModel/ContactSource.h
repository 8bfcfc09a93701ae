/*
 * Defines the contact origins and their raw strings, looked up in both directions by toString and
 * enumFromString.
 */
#pragma once

#include "CoreModel/EnumRawValues.h"

#include <array>
#include <string_view>
#include <utility>

namespace corvane {

// Where a contact came from.
enum class ContactSource {
    sent,
    macos,
    manual,
};

template <>
struct EnumRawValues<ContactSource> {
    static constexpr std::string_view typeName = "ContactSource";
    // An enumerator left out of this table would make toString return an empty view.
    static constexpr std::array<std::pair<ContactSource, std::string_view>, 3> cases{{
        {ContactSource::sent, "sent"},
        {ContactSource::macos, "macos"},
        {ContactSource::manual, "manual"},
    }};
};

}  // namespace corvane
