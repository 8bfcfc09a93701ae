#pragma once

#include "App/Accounts/AccountSetupTarget.h"
#include "CoreModel/Account.h"
#include "CoreModel/AccountProblem.h"

#include <QString>

#include <optional>

namespace corvane {

// The repair action of one account, decided without drawing: the one rule behind the reconnect
// button of the accounts pane and of the sidebar's banner. Pure; any thread.
struct ReconnectControl {
    enum class Kind {
        // Opens the setup window on the account's stored settings to enter the password again.
        password,
        // Signs the account in again with its provider.
        reauthorize,
    };

    Kind kind = Kind::password;
    QString title;
    // The setup window to open; nothing for a sign-in.
    std::optional<AccountSetupTarget> target;
    bool enabled = true;
    // Why the control is disabled; empty while it works.
    QString toolTip;

    // IMAP and iCloud accounts re-enter their password; Gmail and Microsoft accounts sign in again.
    static ReconnectControl of(const Account& account);

    friend bool operator==(const ReconnectControl&, const ReconnectControl&) = default;
};

// The banner's explanation of a stored problem, naming the account's address.
QString reauthBannerMessage(const Account& account, AccountProblem problem);

}  // namespace corvane
