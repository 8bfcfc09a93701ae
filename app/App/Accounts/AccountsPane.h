#pragma once

#include "App/Accounts/AccountSetupTarget.h"
#include "App/Accounts/ReconnectControl.h"
#include "App/Accounts/SignInAction.h"
#include "CVTokens.h"
#include "CoreModel/Account.h"
#include "CoreModel/AccountProblem.h"
#include "CoreModel/AccountTree.h"

#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace corvane {

// What the accounts pane of the settings shows, decided without drawing: each account's row and
// the removal confirmation's title. Pure; any thread.
namespace AccountsPane {

struct Row {
    Account account;
    // The filled circle: the account's palette colour, the accent for an unknown one.
    ColorToken dot;
    QString status;
    ColorToken statusColor;
    // At most one of these shows beside "remove": the edit button of a healthy password account
    // (the setup window on its stored settings), or the repair control of an account with a problem.
    std::optional<AccountSetupTarget> editServer;
    std::optional<ReconnectControl> reconnect;
};

// One row per tree, in the trees' order; an account without an entry in `problems` is fine.
std::vector<Row> rows(const std::vector<AccountTree>& trees, const std::map<std::int64_t, AccountProblem>& problems);

// The title naming the account whose removal waits for confirmation; an empty address while none.
QString confirmationTitle(const std::optional<Account>& pending);

// The colour of a stored account colour: exact raw values of the palette only.
ColorToken accountDot(const std::string& stored);

// One of the add-account entries of the sidebar's menu, its no-accounts placeholder and the pane.
struct AddAccountEntry {
    QString title;
    // The setup window it opens, or else the provider it signs in with.
    std::optional<AccountSetupTarget> target;
    std::optional<SignInAction::Provider> signIn;
};

// The five entries in order: Gmail and Microsoft sign-in (SignInAction decides when they are
// enabled), iCloud, any other IMAP server, Gmail with an app password (always enabled).
std::vector<AddAccountEntry> addAccountEntries();

}  // namespace AccountsPane

}  // namespace corvane
