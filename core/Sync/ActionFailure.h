#pragma once

#include "CoreModel/EnumRawValues.h"

#include <array>
#include <exception>
#include <string>
#include <string_view>
#include <utility>

namespace corvane {

// What a failed queued action, sync or service call calls for next. Callers never read provider
// errors themselves; they hand them here.
struct ActionFailure {
    enum class Kind {
        // May succeed later (network, busy server, time-out, anything unrecognised): retry with backoff.
        transient,
        // The account's credentials were refused or are missing: wait for sign-in.
        authentication,
        // The thing acted on no longer exists on the server or locally.
        gone,
        // Retrying cannot help.
        permanent,
    };

    // Pure; a null pointer counts as an unrecognised error.
    static Kind classify(std::exception_ptr error) noexcept;
    // The short text stored as a queue row's last error, such as "imap.wrongPassword",
    // "network.-1009" or "gmail.server(status: 503, reason: nil)".
    static std::string code(std::exception_ptr error);
    // The local database is full or damaged: nothing the server does can help, and giving the
    // action up would lose it, so the drain stops and keeps it. Classified as transient.
    static bool isLocalStorageFailure(std::exception_ptr error) noexcept;
};

template <>
struct EnumRawValues<ActionFailure::Kind> {
    static constexpr std::string_view typeName = "ActionFailure";
    static constexpr bool listsAllCases = true;
    static constexpr std::array<std::pair<ActionFailure::Kind, std::string_view>, 4> cases{{
        {ActionFailure::Kind::transient, "transient"},
        {ActionFailure::Kind::authentication, "authentication"},
        {ActionFailure::Kind::gone, "gone"},
        {ActionFailure::Kind::permanent, "permanent"},
    }};
};

}  // namespace corvane
