#pragma once

#include "App/Accounts/SignInAction.h"

#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

class QAbstractButton;
class QAction;

namespace corvane {

class AppContext;

// The alerts of one sign-in control, attached to `parent`: the error alert while the action holds
// an error message, and the administrator-consent alert (with the copy-link button when a
// Microsoft client is configured). GUI thread only.
class SignInAlerts : public QObject {
    Q_OBJECT

public:
    SignInAlerts(SignInAction& action, QWidget* parent);

    QMessageBox* errorAlert() const { return error_; }
    QMessageBox* adminConsentAlert() const { return adminConsent_; }

private:
    void update();

    SignInAction& action_;
    QWidget* parent_;
    QPointer<QMessageBox> error_;
    QPointer<QMessageBox> adminConsent_;
};

// The button that adds a Gmail or Microsoft account by signing in, or signs an account in again.
// Disabled while the data is not open, while any account is being added, and, with the reason as
// its tool tip, when this build has no client for the provider. GUI thread only.
class SignInButton : public QPushButton {
    Q_OBJECT

public:
    SignInButton(AppContext& context, SignInAction::Provider provider, std::optional<Account> reauth = std::nullopt,
        QWidget* parent = nullptr);

    SignInAction& action() noexcept { return action_; }
    SignInAlerts& alerts() noexcept { return alerts_; }

private:
    SignInAction action_;
    SignInAlerts alerts_;
};

// Makes `button` start the action's sign-in, and follow its availability.
void bindSignIn(QAbstractButton& button, SignInAction& action);

// The same sign-in as a menu entry; the action and its alerts belong to `alertParent`, which
// outlives the menu's closing.
void addSignInEntry(QAction& entry, AppContext& context, SignInAction::Provider provider, QWidget* alertParent);

}  // namespace corvane
