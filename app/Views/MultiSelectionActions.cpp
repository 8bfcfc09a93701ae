/*
 * Builds the action buttons for a set of selected messages and keeps their labels in step with it.
 * The constructor creates the widgets and connections once; refresh then derives texts, icons, the
 * move menu and visibility from rows_, and setRows runs it again for a new set. The click handlers
 * read rows_ when they run, so they act on the current set without being reconnected.
 */
#include "Views/MultiSelectionActions.h"

#include "App/MailboxName.h"
#include "App/MessageActions.h"
#include "App/MessageList/MessageActionState.h"
#include "Views/DesignTokens.h"
#include "Views/Icons.h"
#include "Views/PlainLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace corvane {

// Keeps a pointer to `actions`, which must outlive the widget. The order matters: button() adds to
// row_, so that layout has to exist first, and refresh() touches the three stored buttons, the
// menu and the note, so it comes last.
MultiSelectionActions::MultiSelectionActions(MessageActions& actions, std::vector<MessageSummary> rows, QWidget* parent)
    : QWidget(parent)
    , actions_(&actions)
    , rows_(std::move(rows))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(QMargins());
    row_ = new QHBoxLayout();
    row_->setSpacing(static_cast<int>(CVSpace::s2));
    column->addLayout(row_);

    connect(button(qtTrId("actions.archive"), "archivebox", "archive"), &QPushButton::clicked, this,
        [this] { actions_->archive(rows_); });
    connect(button(qtTrId("actions.delete"), "trash", "delete"), &QPushButton::clicked, this,
        [this] { actions_->trash(rows_); });
    // Created without a text, as refresh() sets the label of both toggles.
    read_ = button(QString(), "envelope.open", "toggleRead");
    connect(read_, &QPushButton::clicked, this, [this] { actions_->setSeen(rows_, std::nullopt); });
    flag_ = button(QString(), "flag", "toggleFlag");
    connect(flag_, &QPushButton::clicked, this, [this] { actions_->setFlagged(rows_, std::nullopt); });
    move_ = button(qtTrId("actions.moveTo"), "folder", "moveTo");
    moveMenu_ = new QMenu(move_);
    move_->setMenu(moveMenu_);
    // Takes up the spare width, so the buttons stay together at the leading edge.
    row_->addStretch(1);

    severalAccounts_ = new PlainLabel(qtTrId("actions.moveSeveralAccounts"), this);
    severalAccounts_->setObjectName(QStringLiteral("moveSeveralAccounts"));
    QFont caption = severalAccounts_->font();
    caption.setPointSizeF(caption.pointSizeF() * 0.85);
    severalAccounts_->setFont(caption);
    QPalette palette = severalAccounts_->palette();
    palette.setColor(QPalette::WindowText, DesignTokens::color(CVColor::textSecondary));
    severalAccounts_->setPalette(palette);
    column->addWidget(severalAccounts_);
    refresh();
}

QPushButton* MultiSelectionActions::button(const QString& text, const char* symbol, const char* name)
{
    auto* button = new QPushButton(Icons::icon(QString::fromLatin1(symbol)), text, this);
    button->setObjectName(QString::fromLatin1(name));
    row_->addWidget(button, 0, Qt::AlignVCenter);
    return button;
}

void MultiSelectionActions::setSnoozeButton(QWidget* snooze)
{
    // Looks up the flag button's position rather than counting on a fixed one. With archive,
    // delete, read and flag at 0 to 3, the snooze button goes to 4 and the move button shifts to
    // 5.
    row_->insertWidget(row_->indexOf(flag_) + 1, snooze, 0, Qt::AlignVCenter);
}

void MultiSelectionActions::setRows(std::vector<MessageSummary> rows)
{
    rows_ = std::move(rows);
    refresh();
}

void MultiSelectionActions::refresh()
{
    // One differing message decides the label: with one unread among three the button offers to
    // mark as read, and only when none is unread does it offer the reverse. The flag toggle
    // follows the same pattern.
    const MessageActionState state = MessageActionState::of(rows_);
    read_->setText(state.anyUnread ? qtTrId("actions.markRead") : qtTrId("actions.markUnread"));
    read_->setIcon(Icons::icon(state.anyUnread ? QStringLiteral("envelope.open") : QStringLiteral("envelope.badge")));
    flag_->setText(state.anyUnflagged ? qtTrId("actions.flag") : qtTrId("actions.unflag"));
    flag_->setIcon(Icons::icon(state.anyUnflagged ? QStringLiteral("flag") : QStringLiteral("flag.slash")));

    // Deletes the menu's old actions together with their connections; without this each refresh
    // would add the targets again.
    moveMenu_->clear();
    const std::optional<std::int64_t> account = state.singleAccount();
    if (account) {
        for (const Mailbox& mailbox : actions_->moveTargets(*account)) {
            // A move needs the mailbox's id, so a mailbox without one is not offered.
            if (!mailbox.id) {
                continue;
            }
            QAction* item = moveMenu_->addAction(MailboxName::pathTitle(mailbox));
            item->setData(QVariant::fromValue<qlonglong>(*mailbox.id));
            // The id is copied, because `mailbox` is gone by the time the user picks the entry.
            connect(item, &QAction::triggered, this, [this, id = *mailbox.id] { actions_->move(rows_, id); });
        }
    }
    move_->setVisible(account.has_value());
    // Tests for two or more accounts instead of the opposite of the line above, so the note stays
    // hidden when there is no account at all.
    severalAccounts_->setVisible(state.accounts.size() >= 2);
}

}  // namespace corvane
