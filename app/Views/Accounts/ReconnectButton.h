#pragma once

#include "App/Accounts/ReconnectControl.h"
#include "App/Accounts/SignInAction.h"
#include "Views/Accounts/AccountViews.h"

#include <QPushButton>

namespace corvane {

// The repair button of one account (ReconnectControl decides which): the password button opens
// the setup window for the account; the re-authorisation button signs it in again with its own
// provider (SignInAction). GUI thread only.
class ReconnectButton : public QPushButton {
    Q_OBJECT

public:
    ReconnectButton(AppContext& context, const Account& account, OpenAccountSetup open, QWidget* parent = nullptr);

    const ReconnectControl& control() const noexcept { return control_; }
    // The re-authorisation's sign-in; nothing for a password account.
    SignInAction* signIn() const noexcept { return signIn_; }

private:
    ReconnectControl control_;
    SignInAction* signIn_ = nullptr;
};

}  // namespace corvane
