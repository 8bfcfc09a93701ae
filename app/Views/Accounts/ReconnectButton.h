#pragma once

#include "App/Accounts/ReconnectControl.h"
#include "Views/Accounts/AccountViews.h"

#include <QPushButton>

namespace corvane {

// The repair button of one account (ReconnectControl decides which): the password button opens
// the setup window for the account; the re-authorisation button stays disabled until this build
// signs in with Gmail and Microsoft. GUI thread only.
class ReconnectButton : public QPushButton {
    Q_OBJECT

public:
    ReconnectButton(const Account& account, OpenAccountSetup open, QWidget* parent = nullptr);

    const ReconnectControl& control() const noexcept { return control_; }

private:
    ReconnectControl control_;
};

}  // namespace corvane
