/*
 * Shows the title, tool tip and enabled state that ReconnectControl works out for an account, then
 * wires the click by kind. Re-authorisation gets a sign-in action and its alerts, both children of
 * the button; a control with a target hands that target to the callback.
 */
#include "Views/Accounts/ReconnectButton.h"

#include "Views/Accounts/SignInButton.h"
#include "Views/PlainToolTip.h"

namespace corvane {

ReconnectButton::ReconnectButton(AppContext& context, const Account& account, OpenAccountSetup open, QWidget* parent)
    : QPushButton(parent)
    , control_(ReconnectControl::of(account))
{
    setObjectName(QStringLiteral("reconnect"));
    setText(control_.title);
    setEnabled(control_.enabled);
    setToolTip(plainToolTip(control_.toolTip));
    if (control_.kind == ReconnectControl::Kind::reauthorize) {
        // The account decides the provider.
        signIn_ = new SignInAction(context, SignInAction::Provider::gmail, account, this);
        new SignInAlerts(*signIn_, this);
        // From here the action's availability replaces the enabled state and tool tip set from the
        // control above.
        bindSignIn(*this, *signIn_);
    }
    if (const auto target = control_.target) {
        connect(this, &QPushButton::clicked, this, [open = std::move(open), target = *target] {
            if (open) {
                open(target);
            }
        });
    }
}

}  // namespace corvane
