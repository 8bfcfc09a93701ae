#pragma once

#include "App/Accounts/AccountSetupFlow.h"
#include "Views/Accounts/PasswordGuide.h"
#include "Views/WindowRegistry.h"

#include <QWidget>

#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;

namespace corvane {

class AccountSetupServices;
class AppContext;
class AppModel;

// The content of an account-setup window: the address step, the look-up, and the password step
// with the app-password guide, the found or manual servers, errors and the certificate suggestion.
// Everything it shows comes from its AccountSetupFlow; it only draws and forwards input.
class AccountSetupView : public QWidget {
    Q_OBJECT

public:
    // With `signIn`, the Microsoft hint carries the Microsoft sign-in button.
    AccountSetupView(AccountSetupTarget target, AccountSetupFlow::Services services,
        PasswordGuide::OpenURL openURL = {}, AppContext* signIn = nullptr, QWidget* parent = nullptr);
    ~AccountSetupView() override;

    AccountSetupFlow& flow() noexcept { return *flow_; }

    // The registry's content builder: each window's flow works with the model's account-setup
    // services, and its Microsoft hint signs in through the model's mail service.
    static WindowRegistry::AccountSetupContent content(AppModel& model);

private:
    void build(const PasswordGuide::OpenURL& openURL, AppContext* signIn);
    QWidget* buildAddressStep(const PasswordGuide::OpenURL& openURL);
    QWidget* buildLookingUpStep();
    QWidget* buildPasswordStep(const PasswordGuide::OpenURL& openURL, AppContext* signIn);
    QWidget* buildMicrosoftHint(QWidget* parent, AppContext* signIn);
    QWidget* buildManualFields();
    void refresh();
    void dismiss();

    std::unique_ptr<AccountSetupFlow> flow_;

    QLabel* title_ = nullptr;
    QWidget* addressStep_ = nullptr;
    QWidget* lookingUpStep_ = nullptr;
    QWidget* passwordStep_ = nullptr;

    QLineEdit* name_ = nullptr;
    QLineEdit* email_ = nullptr;
    QWidget* addressError_ = nullptr;
    QLabel* addressErrorText_ = nullptr;
    QPushButton* manual_ = nullptr;
    QPushButton* continue_ = nullptr;

    QWidget* microsoftHint_ = nullptr;
    PasswordGuide* icloudGuide_ = nullptr;
    PasswordGuide* gmailGuide_ = nullptr;
    QWidget* passwordForm_ = nullptr;
    QLabel* emailShown_ = nullptr;
    QLabel* passwordLabel_ = nullptr;
    QLineEdit* password_ = nullptr;
    QWidget* foundRow_ = nullptr;
    QLabel* foundText_ = nullptr;
    QCheckBox* confirmHosts_ = nullptr;
    QWidget* manualFields_ = nullptr;
    QLineEdit* imapHost_ = nullptr;
    QSpinBox* imapPort_ = nullptr;
    QComboBox* imapSecurity_ = nullptr;
    QLineEdit* smtpHost_ = nullptr;
    QSpinBox* smtpPort_ = nullptr;
    QComboBox* smtpSecurity_ = nullptr;
    QLineEdit* username_ = nullptr;
    QWidget* passwordError_ = nullptr;
    QLabel* passwordErrorText_ = nullptr;
    QWidget* suggestionRow_ = nullptr;
    QLabel* suggestionText_ = nullptr;
    QPushButton* useSuggestion_ = nullptr;
    QPushButton* back_ = nullptr;
    QProgressBar* verifyingProgress_ = nullptr;
    QLabel* verifying_ = nullptr;
    QPushButton* signIn_ = nullptr;
};

}  // namespace corvane
