/*
 * Connects sign-in actions to the controls that start them and to the alerts that report on them.
 * A click or a menu trigger calls signIn on the action; its changed signal then refreshes the
 * control's enabled state and tool tip and lets SignInAlerts open what is needed. Closing an alert
 * goes back to the action, which dismisses the matching state.
 */
#include "Views/Accounts/SignInButton.h"

#include "Views/Alerts.h"
#include "Views/PlainToolTip.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>

namespace corvane {

namespace {

// A control follows the action's availability: enabled, and why not.
template <class Control>
void follow(Control& control, const SignInAction& action)
{
    const SignInAction::Availability availability = action.availability();
    control.setEnabled(availability.enabled);
    control.setToolTip(plainToolTip(availability.reason));
}

}  // namespace

SignInAlerts::SignInAlerts(SignInAction& action, QWidget* parent)
    : QObject(parent)
    , action_(action)
    , parent_(parent)
{
    connect(&action_, &SignInAction::changed, this, &SignInAlerts::update);
}

// Runs on each change of the action, which may come while an alert is still up, so a box is opened
// only when its pointer is empty. The boxes delete themselves on close and the QPointers then go
// null, which lets a later error open a new one.
void SignInAlerts::update()
{
    if (action_.errorMessage() && !error_) {
        error_ = Alerts::message(QMessageBox::Warning, qtTrId("account.error.title"), *action_.errorMessage(), parent_);
        error_->setObjectName(QStringLiteral("signInError"));
        error_->addButton(qtTrId("account.ok"), QMessageBox::RejectRole);
        error_->setAttribute(Qt::WA_DeleteOnClose);
        // Any way the alert goes clears the message.
        connect(error_, &QMessageBox::finished, &action_, &SignInAction::dismissError);
        // Opening does not block, so the action's signals keep being handled while the alert is
        // shown.
        error_->open();
    }
    if (action_.adminConsent() && !adminConsent_) {
        adminConsent_ = Alerts::message(QMessageBox::Information, qtTrId("account.adminConsent.title"),
            qtTrId("account.adminConsent.message"), parent_);
        adminConsent_->setObjectName(QStringLiteral("adminConsent"));
        if (const std::optional<QString> link = action_.adminConsentLink()) {
            QPushButton* copy
                = adminConsent_->addButton(qtTrId("account.adminConsent.copyLink"), QMessageBox::ActionRole);
            copy->setObjectName(QStringLiteral("copyLink"));
            connect(copy, &QPushButton::clicked, this, [link = *link] {
                QGuiApplication::clipboard()->clear();
                QGuiApplication::clipboard()->setText(link);
            });
        }
        adminConsent_->addButton(qtTrId("account.ok"), QMessageBox::RejectRole);
        adminConsent_->setAttribute(Qt::WA_DeleteOnClose);
        connect(adminConsent_, &QMessageBox::finished, &action_, &SignInAction::dismissAdminConsent);
        adminConsent_->open();
    }
}

// The alerts hold a reference to the action, so the action must be declared before them: it is
// then built first and destroyed last.
SignInButton::SignInButton(
    AppContext& context, SignInAction::Provider provider, std::optional<Account> reauth, QWidget* parent)
    : QPushButton(parent)
    , action_(context, provider, std::move(reauth))
    , alerts_(action_, this)
{
    setObjectName(QStringLiteral("signIn"));
    setText(action_.title());
    bindSignIn(*this, action_);
}

void bindSignIn(QAbstractButton& button, SignInAction& action)
{
    follow(button, action);
    // The button is the context of the connection, so the connection ends with it and the captured
    // reference is not used afterwards.
    QObject::connect(&action, &SignInAction::changed, &button, [&button, &action] { follow(button, action); });
    QObject::connect(&button, &QAbstractButton::clicked, &action, &SignInAction::signIn);
}

// The entry holds neither object: both are children of the alert parent and live until it is
// deleted, even when the menu that held the entry is gone.
void addSignInEntry(QAction& entry, AppContext& context, SignInAction::Provider provider, QWidget* alertParent)
{
    auto* action = new SignInAction(context, provider, std::nullopt, alertParent);
    new SignInAlerts(*action, alertParent);
    follow(entry, *action);
    QObject::connect(action, &SignInAction::changed, &entry, [&entry, action] { follow(entry, *action); });
    QObject::connect(&entry, &QAction::triggered, action, &SignInAction::signIn);
}

}  // namespace corvane
