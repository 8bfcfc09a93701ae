#pragma once

#include "CoreModel/AccountKind.h"
#include "CoreModel/EnumRawValues.h"

#include <array>
#include <string_view>
#include <utility>

namespace corvane {

// Sending later: who holds a scheduled message until its time.
struct ScheduledSend {
    enum class Mode {
        // The account's server holds the message.
        provider,
        // The local queue row waits until the time.
        local,
    };

    // Provider for Microsoft Graph accounts outside Microsoft's consumer mail domains (matched
    // by the domain's first label, so every country variant counts); local for every other one.
    static Mode mode(AccountKind kind, std::string_view email);
};

template <>
struct EnumRawValues<ScheduledSend::Mode> {
    static constexpr std::string_view typeName = "ScheduledSend.Mode";
    static constexpr bool listsAllCases = true;
    static constexpr std::array<std::pair<ScheduledSend::Mode, std::string_view>, 2> cases{{
        {ScheduledSend::Mode::provider, "provider"},
        {ScheduledSend::Mode::local, "local"},
    }};
};

}  // namespace corvane
