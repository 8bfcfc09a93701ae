#pragma once

#include "CoreModel/EnumRawValues.h"

#include <array>
#include <string_view>
#include <utility>

namespace corvane {

// Implicit TLS from the first byte, or a plain connection upgraded with STARTTLS before login.
enum class ServerSecurity {
    tls,
    starttls,
};

template <>
struct EnumRawValues<ServerSecurity> {
    static constexpr std::string_view typeName = "ServerSecurity";
    static constexpr std::array<std::pair<ServerSecurity, std::string_view>, 2> cases{{
        {ServerSecurity::tls, "tls"},
        {ServerSecurity::starttls, "starttls"},
    }};
};

}  // namespace corvane
