#pragma once

#include "CoreModel/EnumRawValues.h"

#include <array>
#include <string_view>
#include <utility>

namespace corvane {

// What stops an account from syncing until the user acts. Stored as a setting row
// "account.<id>.problem" holding the raw value as a JSON string; while one is stored the
// account's status is error.
enum class AccountProblem {
    // Gmail or Microsoft refused the tokens: sign in again.
    reauthRequired,
    // A Microsoft work account waits for an administrator's consent.
    adminConsentRequired,
    // The IMAP server refused the stored password.
    passwordRejected,
};

template <>
struct EnumRawValues<AccountProblem> {
    static constexpr std::string_view typeName = "AccountProblem";
    static constexpr bool listsAllCases = true;
    static constexpr std::array<std::pair<AccountProblem, std::string_view>, 3> cases{{
        {AccountProblem::reauthRequired, "reauth_required"},
        {AccountProblem::adminConsentRequired, "admin_consent_required"},
        {AccountProblem::passwordRejected, "password_rejected"},
    }};
};

}  // namespace corvane
