/*
 * Builds the add-account menu entries and button column, and the settings pane that lists
 * accounts. In the pane, a change of the account trees or a new set of stored problems ends in a
 * refresh, which throws the rows away and rebuilds them from the sidebar's trees and the last
 * problems received. The menu entries, buttons and rows only start work: they call the caller's
 * open function, or go through the mail service. Removal runs in steps, from a row's button
 * through a confirmation dialog to the service call, and the account waits in one shared member
 * while the dialog is open.
 */
#include "Views/Accounts/AccountViews.h"

#include "App/Accounts/AccountsPane.h"
#include "App/MailService.h"
#include "Views/Accounts/ReconnectButton.h"
#include "Views/Accounts/SignInButton.h"
#include "Views/Alerts.h"
#include "Views/DesignTokens.h"
#include "Views/PlainLabel.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace corvane {

namespace {

// Draws at physical resolution but in logical units: at a ratio of 2 the pixmap has 20 by 20
// pixels and still lays out as 10 by 10.
QPixmap dot(const ColorToken& token, qreal ratio)
{
    constexpr int size = 10;
    QPixmap pixmap(QSize(size, size) * ratio);
    // Set before the painter starts, so that the 10-unit ellipse below is scaled to fill the whole
    // pixmap.
    pixmap.setDevicePixelRatio(ratio);
    // A new pixmap's pixels are undefined, so the corners around the circle have to be cleared.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(DesignTokens::color(token));
    painter.drawEllipse(QRectF(0, 0, size, size));
    return pixmap;
}

// Changes a copy of the widget's palette and sets it back, so the other colour roles stay as they
// were.
void setTextColor(QWidget& widget, const ColorToken& token)
{
    QPalette palette = widget.palette();
    palette.setColor(QPalette::WindowText, DesignTokens::color(token));
    widget.setPalette(palette);
}

}  // namespace

// An entry with a sign-in takes precedence over one with a setup target. The sign-in is given the
// menu's parent widget, or the menu itself when it has no parent.
void AddAccountItems::addTo(QMenu& menu, AppContext& context, const OpenAccountSetup& open)
{
    for (const AccountsPane::AddAccountEntry& entry : AccountsPane::addAccountEntries()) {
        QAction* action = menu.addAction(entry.title);
        if (entry.signIn) {
            addSignInEntry(*action, context, *entry.signIn, menu.parentWidget() ? menu.parentWidget() : &menu);
        } else if (entry.target) {
            // The function and the target are captured by value, because the action can be
            // triggered long after this call and its references have ended.
            QObject::connect(action, &QAction::triggered, &menu, [open, target = *entry.target] {
                if (open) {
                    open(target);
                }
            });
        }
    }
}

// Follows the same order of choice as the menu: a sign-in entry becomes a SignInButton, and other
// entries become plain buttons that open their target on a click.
AddAccountPanel::AddAccountPanel(AppContext& context, OpenAccountSetup open, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("addAccountPanel"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(QMargins());
    column->setSpacing(8);
    for (const AccountsPane::AddAccountEntry& entry : AccountsPane::addAccountEntries()) {
        if (entry.signIn) {
            column->addWidget(new SignInButton(context, *entry.signIn, std::nullopt, this), 0, Qt::AlignLeft);
            continue;
        }
        auto* button = new QPushButton(entry.title, this);
        if (entry.target) {
            connect(button, &QPushButton::clicked, this, [open, target = *entry.target] {
                if (open) {
                    open(target);
                }
            });
        }
        column->addWidget(button, 0, Qt::AlignLeft);
    }
}

// `list_` has to be initialised before `rows_`, which installs itself as its layout. `open` is
// moved from here, so the body passes on `open_` instead.
AccountsSettingsView::AccountsSettingsView(AppModel& model, OpenAccountSetup open, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , open_(std::move(open))
    , list_(new QFrame(this))
    , rows_(new QVBoxLayout(list_))
{
    setObjectName(QStringLiteral("accountsSettings"));
    auto* column = new QVBoxLayout(this);
    column->setSpacing(16);
    static_cast<QFrame*>(list_)->setFrameShape(QFrame::StyledPanel);
    list_->setObjectName(QStringLiteral("accountList"));
    rows_->setSpacing(8);
    column->addWidget(list_);
    auto* addPanel = new QFrame(this);
    addPanel->setFrameShape(QFrame::StyledPanel);
    auto* addColumn = new QVBoxLayout(addPanel);
    addColumn->addWidget(new AddAccountPanel(model_.context(), open_, addPanel));
    column->addWidget(addPanel);
    column->addStretch(1);

    connect(&model_.sidebar(), &SidebarState::accountTreesChanged, this, &AccountsSettingsView::refresh);
    // A state change replaces the problem query only while the pane is visible; a hidden pane
    // starts a new one in showEvent anyway.
    connect(&model_.context(), &AppContext::stateChanged, this, [this] {
        if (isVisible()) {
            observeProblems();
        }
    });
    // Fills the list at once; until a first result arrives, the statuses are worked out from an
    // empty set of problems.
    refresh();
}

AccountsSettingsView::~AccountsSettingsView() = default;

void AccountsSettingsView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    observeProblems();
}

void AccountsSettingsView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Observed only while shown; showing the pane again delivers the current problems again.
    problemQuery_.reset();
}

// Assigning the new query destroys the previous one, so at most one is held. When there is no
// query to be had, `problems_` and the rows stay as they are.
void AccountsSettingsView::observeProblems()
{
    problemQuery_ = model_.reads().problems();
    if (problemQuery_) {
        // A failed read delivers nothing: the last statuses stay on screen.
        problemQuery_->onValue(this, [this](const LiveReads::Problems& problems) {
            problems_ = problems;
            refresh();
        });
    }
}

// Rebuilds every row instead of updating in place, so no pointer to a row widget may be kept
// across a call.
void AccountsSettingsView::refresh()
{
    // takeAt hands over the layout item but not its widget, so the two are freed separately. The
    // widget goes through deleteLater, as a signal from it may still be running, and is hidden so
    // that the old row doesn't linger beside the new ones.
    while (QLayoutItem* item = rows_->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->deleteLater();
            widget->hide();
        }
        delete item;
    }

    const std::vector<AccountsPane::Row> rows = AccountsPane::rows(model_.sidebar().accountTrees(), problems_);
    if (rows.empty()) {
        auto* empty = new PlainLabel(qtTrId("settings.accounts.empty"), list_);
        empty->setObjectName(QStringLiteral("empty"));
        setTextColor(*empty, CVColor::textSecondary);
        rows_->addWidget(empty);
    }
    for (const AccountsPane::Row& row : rows) {
        auto* line = new QWidget(list_);
        // Account 7 gives "account-7"; an account without an id gives "account-0".
        line->setObjectName(QStringLiteral("account-%1").arg(row.account.id.value_or(0)));
        auto* layout = new QHBoxLayout(line);
        layout->setContentsMargins(QMargins());
        layout->setSpacing(12);

        auto* colour = new PlainLabel(line);
        colour->setObjectName(QStringLiteral("dot"));
        colour->setPixmap(dot(row.dot, devicePixelRatioF()));
        colour->setAccessibleName(QString());
        layout->addWidget(colour, 0, Qt::AlignVCenter);

        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* address = new PlainLabel(QString::fromStdString(row.account.email), line);
        address->setObjectName(QStringLiteral("address"));
        texts->addWidget(address);
        auto* status = new PlainLabel(row.status, line);
        status->setObjectName(QStringLiteral("status"));
        QFont caption = status->font();
        // The status is 85% of the label's own size, so 10 pt becomes 8.5 pt.
        caption.setPointSizeF(caption.pointSizeF() * 0.85);
        status->setFont(caption);
        setTextColor(*status, row.statusColor);
        texts->addWidget(status);
        layout->addLayout(texts);
        layout->addStretch(1);

        // A row has at most one repair button: reconnecting wins over editing the server, and both
        // use the object name "action".
        if (row.reconnect) {
            auto* reconnect = new ReconnectButton(model_.context(), row.account, open_, line);
            reconnect->setObjectName(QStringLiteral("action"));
            layout->addWidget(reconnect);
        } else if (const auto target = row.editServer) {
            auto* edit = new QPushButton(qtTrId("settings.accounts.editServer"), line);
            edit->setObjectName(QStringLiteral("action"));
            connect(edit, &QPushButton::clicked, this, [this, target = *target] {
                if (open_) {
                    open_(target);
                }
            });
            layout->addWidget(edit);
        }
        auto* remove = new QPushButton(qtTrId("settings.accounts.remove"), line);
        remove->setObjectName(QStringLiteral("remove"));
        // The account is copied into the handler because `rows` ends with this function.
        connect(remove, &QPushButton::clicked, this, [this, account = row.account] { requestRemoval(account); });
        layout->addWidget(remove);
        rows_->addWidget(line);
    }
}

// Closing an earlier dialog comes first: its finished handler clears `pendingRemoval_`, and would
// wipe the new account if that were already stored.
void AccountsSettingsView::requestRemoval(const Account& account)
{
    if (confirmation_) {
        confirmation_->close();
    }
    pendingRemoval_ = account;
    QMessageBox* box = Alerts::warning(
        AccountsPane::confirmationTitle(pendingRemoval_), qtTrId("settings.accounts.removeConfirm.message"), this);
    box->setObjectName(QStringLiteral("removeConfirmation"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton* confirm
        = box->addButton(qtTrId("settings.accounts.removeConfirm.button"), QMessageBox::DestructiveRole);
    confirm->setObjectName(QStringLiteral("confirm"));
    QPushButton* cancel = box->addButton(qtTrId("settings.accounts.cancel"), QMessageBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancel"));
    // Return and Escape both land on Cancel, so removing takes a deliberate choice of the other
    // button.
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    // open() returns at once, so the answer is handled here. A box that is no longer the current
    // one must not touch the pending account, which may belong to its successor.
    connect(box, &QMessageBox::finished, this, [this, box, confirm] {
        if (confirmation_ != box) {
            return;
        }
        if (box->clickedButton() == confirm) {
            confirmRemoval();
        }
        // Any other way out of the dialog leaves the account alone.
        pendingRemoval_.reset();
        // The box is deleted only after it has closed, so the pointer is cleared by hand to make
        // confirmation() report nothing straight away.
        confirmation_ = nullptr;
    });
    confirmation_ = box;
    box->open();
}

// Has to run before the finished handler clears `pendingRemoval_`. The result arrives through a
// callback, which therefore carries its own copy of the account for the failure message. Without a
// pending account or a mail service it does nothing.
void AccountsSettingsView::confirmRemoval()
{
    MailService* mail = model_.context().mail();
    if (!pendingRemoval_ || !mail) {
        return;
    }
    // The row leaves the list when the deletion reaches the model; only a failure is shown here.
    mail->removeAccount(*pendingRemoval_, this, [this, account = *pendingRemoval_](AsyncResult<std::monostate> result) {
        if (!result.succeeded()) {
            showRemovalFailure(account);
        }
    });
}

void AccountsSettingsView::showRemovalFailure(const Account& account)
{
    const QString title = qtTrId("settings.accounts.removeFailed.title ").arg(QString::fromStdString(account.email));
    QMessageBox* box = Alerts::warning(title, qtTrId("settings.accounts.removeFailed.message"), this);
    box->setObjectName(QStringLiteral("removeFailed"));
    // No member keeps this box, so it frees itself on closing instead of piling up as a child of
    // the pane.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->addButton(qtTrId("account.ok"), QMessageBox::AcceptRole);
    box->open();
}

}  // namespace corvane
