#pragma once

#include "App/Accounts/AccountSetupTarget.h"
#include "App/AppModel.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QMenu;

class QVBoxLayout;

namespace corvane {

// Opens (or brings to the front) the account-setup window for a target.
using OpenAccountSetup = std::function<void(const AccountSetupTarget& target)>;

// The add-account entries as five menu entries; the sign-in entries' alerts belong to the
// menu's parent widget.
namespace AddAccountItems {
void addTo(QMenu& menu, AppContext& context, const OpenAccountSetup& open);
}

// The add-account entries as a column of buttons. GUI thread only.
class AddAccountPanel : public QWidget {
    Q_OBJECT

public:
    AddAccountPanel(AppContext& context, OpenAccountSetup open, QWidget* parent = nullptr);
};

// The accounts pane of the settings: each account with its colour, address and status, its repair
// or edit button and its removal, then the add-account entries. It observes the stored problems
// only while it is shown; every change goes through the mail service. GUI thread only.
class AccountsSettingsView : public QWidget {
    Q_OBJECT

public:
    AccountsSettingsView(AppModel& model, OpenAccountSetup open, QWidget* parent = nullptr);
    ~AccountsSettingsView() override;

    const std::optional<Account>& pendingRemoval() const noexcept { return pendingRemoval_; }
    // The open removal confirmation, or nothing.
    QMessageBox* confirmation() const { return confirmation_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void observeProblems();
    void refresh();
    void requestRemoval(const Account& account);
    void confirmRemoval();
    void showRemovalFailure(const Account& account);

    AppModel& model_;
    OpenAccountSetup open_;
    QWidget* list_;
    QVBoxLayout* rows_;
    LiveReads::Problems problems_;
    std::unique_ptr<LiveQuery<LiveReads::Problems>> problemQuery_;
    std::optional<Account> pendingRemoval_;
    QPointer<QMessageBox> confirmation_;
};

}  // namespace corvane
