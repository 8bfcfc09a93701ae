/*
 * Prepares the contents of an accounts settings list as plain values, without drawing or keeping
 * state. Each account is joined with its problem, if it has one, to give a dot color, a status
 * text and at most one action. The remaining functions supply the removal question and the choices
 * for adding an account.
 */
#include "App/Accounts/AccountsPane.h"

#include <array>
#include <cstddef>

namespace corvane::AccountsPane {

namespace {

// In palette order, as CVAccountColors::rawValues.
constexpr std::array<ColorToken, 10> accountTokens{CVColor::accountIndigo, CVColor::accountBlue, CVColor::accountTeal,
    CVColor::accountGreen, CVColor::accountAmber, CVColor::accountOrange, CVColor::accountRed, CVColor::accountPink,
    CVColor::accountPurple, CVColor::accountGraphite};

// The switch has no default, so a compiler can point out an enumerator without a case. The last
// return serves only a value outside the enumerators.
QString statusText(std::optional<AccountProblem> problem)
{
    if (!problem) {
        return qtTrId("settings.accounts.status.ok");
    }
    switch (*problem) {
    case AccountProblem::adminConsentRequired:
        return qtTrId("settings.accounts.status.adminConsent");
    case AccountProblem::passwordRejected:
        return qtTrId("settings.accounts.status.password");
    case AccountProblem::reauthRequired:
        return qtTrId("settings.accounts.status.reauth");
    }
    return qtTrId("settings.accounts.status.ok");
}

}  // namespace

ColorToken accountDot(const std::string& stored)
{
    // The two arrays are matched by position: a name found at index 2 gives accountTeal.
    // Reordering one without the other would show wrong colors, and accountTokens must have at
    // least as many entries as rawValues. A name outside the palette gets the accent color.
    for (std::size_t index = 0; index < CVAccountColors::rawValues.size(); ++index) {
        if (CVAccountColors::rawValues[index] == stored) {
            return accountTokens[index];
        }
    }
    return CVColor::accentDefault;
}

std::vector<Row> rows(const std::vector<AccountTree>& trees, const std::map<std::int64_t, AccountProblem>& problems)
{
    std::vector<Row> result;
    result.reserve(trees.size());
    for (const AccountTree& tree : trees) {
        std::optional<AccountProblem> problem;
        // tree.id() gives a number even for an account without an id, so a match counts only when
        // the id is present. With problems holding just 7, account 7 gets a warning and account 8
        // the normal status.
        if (const auto found = problems.find(tree.id()); tree.account.id && found != problems.end()) {
            problem = found->second;
        }
        Row row{.account = tree.account,
            .dot = accountDot(tree.account.color),
            .status = statusText(problem),
            .statusColor = problem ? CVColor::statusWarning : CVColor::textSecondary};
        const ReconnectControl reconnect = ReconnectControl::of(tree.account);
        // A row gets reconnect or editServer, never both. With a problem it offers reconnecting;
        // without one, only password accounts get an action, and the others get neither.
        if (problem) {
            row.reconnect = reconnect;
        } else if (reconnect.kind == ReconnectControl::Kind::password) {
            // Accounts that sign in with a password may also edit their server settings.
            row.editServer = AccountSetupTarget{.guide = std::nullopt, .accountId = tree.account.id};
        }
        result.push_back(std::move(row));
    }
    return result;
}

QString confirmationTitle(const std::optional<Account>& pending)
{
    // With nothing pending the address is empty, so the title can be asked for at any time.
    return qtTrId("settings.accounts.removeConfirm.title ")
        .arg(pending ? QString::fromStdString(pending->email) : QString());
}

// Each entry fills exactly one of its last two fields: a setup target for the password form or a
// provider for the other kind of sign-in. Gmail is listed twice, once for each way.
std::vector<AddAccountEntry> addAccountEntries()
{
    return {
        {qtTrId("sidebar.addGmail"), std::nullopt, SignInAction::Provider::gmail},
        {qtTrId("sidebar.addMicrosoft"), std::nullopt, SignInAction::Provider::microsoft},
        {qtTrId("sidebar.addICloud"), AccountSetupTarget{.guide = AccountSetupTarget::Guide::icloud}, std::nullopt},
        {qtTrId("sidebar.addOther"), AccountSetupTarget{}, std::nullopt},
        {qtTrId("sidebar.addGmailPassword"), AccountSetupTarget{.guide = AccountSetupTarget::Guide::gmail},
            std::nullopt},
    };
}

}  // namespace corvane::AccountsPane
