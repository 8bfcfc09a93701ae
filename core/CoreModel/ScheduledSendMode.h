#pragma once

#include "CoreModel/EnumRawValues.h"

#include <array>
#include <string_view>
#include <utility>

namespace corvane {

// Sending later: who holds a scheduled message until its time (ScheduledSend::Mode). Here, apart
// from the rule that picks it, so the application's records can carry it.
enum class ScheduledSendMode {
    // The account's server holds the message.
    provider,
    // The local queue row waits until the time.
    local,
};

template <>
struct EnumRawValues<ScheduledSendMode> {
    static constexpr std::string_view typeName = "ScheduledSend.Mode";
    static constexpr bool listsAllCases = true;
    static constexpr std::array<std::pair<ScheduledSendMode, std::string_view>, 2> cases{{
        {ScheduledSendMode::provider, "provider"},
        {ScheduledSendMode::local, "local"},
    }};
};

}  // namespace corvane
