/*
 * Defines the two login methods and the raw strings that toString and enumFromString translate
 * them through; without listsAllCases, allCases does not accept this enumeration.
 */
#pragma once

#include "CoreModel/EnumRawValues.h"

#include <array>
#include <string_view>
#include <utility>

namespace corvane {

// How a server login authenticates.
enum class AuthMethod {
    password,
    xoauth2,
};

template <>
struct EnumRawValues<AuthMethod> {
    static constexpr std::string_view typeName = "AuthMethod";
    static constexpr std::array<std::pair<AuthMethod, std::string_view>, 2> cases{{
        {AuthMethod::password, "password"},
        {AuthMethod::xoauth2, "xoauth2"},
    }};
};

}  // namespace corvane
