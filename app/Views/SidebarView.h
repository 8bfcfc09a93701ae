#pragma once

#include "App/AppModel.h"
#include "Views/Accounts/AccountViews.h"

#include "Views/SidebarTree.h"

#include <QWidget>

#include <memory>

class QLabel;
class QProgressBar;
class QToolButton;
class QTreeView;

namespace corvane {

class SidebarModel;
class SidebarRowDelegate;


// The first column of the main window: smart mailboxes, favourites and each account's folder
// tree over the model's sidebar values, bound to AppModel's selection, with the footer's
// add-account menu and status item below the list.
//
// GUI thread only. It reads nothing from the database but the problem observation it holds.
class SidebarView : public QWidget {
    Q_OBJECT

public:
    explicit SidebarView(AppModel& model, QWidget* parent = nullptr);
    ~SidebarView() override;

    QTreeView* tree() const { return tree_; }
    SidebarModel* rows() const { return rows_; }
    QToolButton* addAccountButton() const { return addAccount_; }

    // How the add-account entries open the setup window; until set they open nothing.
    void setOpenAccountSetup(OpenAccountSetup open) { openAccountSetup_ = std::move(open); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    // Places a ReauthBanner on each banner row that lacks one for its account and problem.
    void showBanners();
    void observeProblems();
    // Follows the mail service's sync status and engines, once there is one.
    void followMail();
    void showSelection();
    void contextMenu(const QPoint& position);
    void expandInserted(const QModelIndex& parent, int first, int last);

    AppModel& model_;
    SidebarModel* rows_;
    SidebarTree* tree_;
    SidebarRowDelegate* delegate_;
    QWidget* footer_;
    QToolButton* addAccount_;
    // The add-account entries in place of the account sections while there are none.
    AddAccountPanel* addAccountPanel_;
    OpenAccountSetup openAccountSetup_;
    QToolButton* failedSends_;
    QLabel* statusIcon_;
    QProgressBar* syncing_;
    QLabel* status_;
    LiveReads::Problems problems_;
    std::unique_ptr<LiveQuery<LiveReads::Problems>> problemQuery_;
    QMetaObject::Connection mailConnection_;
    QMetaObject::Connection enginesConnection_;
    bool showingSelection_ = false;
    bool relayoutPending_ = false;
};

}  // namespace corvane
