#include "App/Accounts/ReconnectControl.h"

namespace corvane {

ReconnectControl ReconnectControl::of(const Account& account)
{
    switch (account.kind) {
    case AccountKind::imap:
    case AccountKind::icloud:
        return ReconnectControl{.kind = Kind::password,
            .title = qtTrId("account.password.button"),
            .target = AccountSetupTarget{.guide = std::nullopt, .accountId = account.id},
            // Without an id the window would add a new account instead of repairing this one.
            .enabled = account.id.has_value()};
    case AccountKind::gmail:
    case AccountKind::graph:
        break;
    }
    // Whether it can start is SignInAction's rule, shared with every sign-in control.
    return ReconnectControl{
        .kind = Kind::reauthorize, .title = qtTrId("account.reauth.button"), .target = std::nullopt};
}

QString reauthBannerMessage(const Account& account, AccountProblem problem)
{
    const QString address = QString::fromStdString(account.email);
    switch (problem) {
    case AccountProblem::reauthRequired:
        return qtTrId("account.reauth.message ").arg(address);
    case AccountProblem::adminConsentRequired:
        return qtTrId("account.adminConsent.banner ").arg(address);
    case AccountProblem::passwordRejected:
        return qtTrId("account.password.banner ").arg(address);
    }
    return qtTrId("account.reauth.message ").arg(address);
}

}  // namespace corvane
