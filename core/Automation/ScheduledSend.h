#pragma once

#include "CoreModel/AccountKind.h"
#include "CoreModel/ScheduledSendMode.h"

#include <string_view>

namespace corvane {

// Sending later: who holds a scheduled message until its time.
struct ScheduledSend {
    using Mode = ScheduledSendMode;

    // Provider for Microsoft Graph accounts outside Microsoft's consumer mail domains (matched
    // by the domain's first label, so every country variant counts); local for every other one.
    static Mode mode(AccountKind kind, std::string_view email);
};

}  // namespace corvane
