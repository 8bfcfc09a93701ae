#pragma once

#include "Views/Accounts/AccountViews.h"

#include <QWidget>

class QLabel;

namespace corvane {

class ReconnectButton;

// The warning row of an account with a stored problem: the explanation naming the address and the
// account's ReconnectButton. Its height follows its width, as the explanation wraps. GUI thread only.
class ReauthBanner : public QWidget {
    Q_OBJECT

public:
    ReauthBanner(AppContext& context, const Account& account, AccountProblem problem, OpenAccountSetup open,
        QWidget* parent = nullptr);

    const Account& account() const noexcept { return account_; }
    AccountProblem problem() const noexcept { return problem_; }
    QLabel* message() const { return message_; }
    ReconnectButton* button() const { return button_; }

    // The height for the width it has, so a list that sizes rows by hints gives the text its lines.
    QSize sizeHint() const override;

private:
    Account account_;
    AccountProblem problem_;
    QLabel* message_;
    ReconnectButton* button_;
};

}  // namespace corvane
