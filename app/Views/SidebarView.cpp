#include "Views/SidebarView.h"

#include "App/DragPayload.h"
#include "App/MailService.h"
#include "App/Sidebar/SidebarRows.h"
#include "Views/Accounts/ReauthBanner.h"
#include "Views/DesignTokens.h"
#include "Views/FolderMenu.h"
#include "Views/Icons.h"
#include "Views/PlainLabel.h"
#include "Views/SidebarModel.h"
#include "Views/SidebarRowDelegate.h"
#include "Views/SidebarTree.h"

#include <QEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace corvane {


SidebarView::SidebarView(AppModel& model, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , rows_(new SidebarModel(this))
    , tree_(new SidebarTree(this))
    , delegate_(new SidebarRowDelegate(tree_))
    , footer_(new QWidget(this))
    , addAccount_(new QToolButton(footer_))
    , addAccountPanel_(nullptr)
    , failedSends_(new QToolButton(footer_))
    , statusIcon_(new PlainLabel(footer_))
    , syncing_(new QProgressBar(footer_))
    , status_(new PlainLabel(footer_))
{
    setObjectName(QStringLiteral("sidebar"));
    tree_->setObjectName(QStringLiteral("sidebarTree"));
    tree_->setModel(rows_);
    tree_->setHeaderHidden(true);
    tree_->setItemDelegate(delegate_);
    tree_->setSelectionMode(QAbstractItemView::SingleSelection);
    tree_->setDragDropMode(QAbstractItemView::DragDrop);
    tree_->setDragEnabled(true);
    tree_->setAcceptDrops(true);
    // The hovered folder row shows the drop by its own fill instead.
    tree_->setDropIndicatorShown(false);
    connect(tree_, &SidebarTree::dropTargetChanged, delegate_, &SidebarRowDelegate::setDropTarget);
    tree_->setContextMenuPolicy(Qt::CustomContextMenu);
    tree_->setFrameShape(QFrame::NoFrame);
    // The re-authorisation banners are taller than the other rows.
    tree_->setUniformRowHeights(false);

    rows_->setDropHandler([this](const QStringList& texts, const SidebarItem& row) {
        switch (row.kind) {
        case SidebarItem::Kind::folder:
            return row.mailbox && model_.folders().handleDrop(texts, row.mailbox, row.mailbox->accountId);
        case SidebarItem::Kind::favorite: {
            // A favourite takes messages only; a folder dropped on it is ignored.
            QStringList messages;
            for (const QString& text : texts) {
                if (DragPayload::messageIds(text)) {
                    messages << text;
                }
            }
            return row.mailbox && model_.folders().handleDrop(messages, row.mailbox, row.mailbox->accountId);
        }
        case SidebarItem::Kind::accountHeader:
            return model_.folders().handleDrop(texts, std::nullopt, row.accountId);
        default:
            return false;
        }
    });

    auto* footerRow = new QHBoxLayout(footer_);
    footerRow->setContentsMargins(12, 8, 12, 8);
    addAccount_->setObjectName(QStringLiteral("addAccount"));
    addAccount_->setText(qtTrId("sidebar.addAccount"));
    addAccount_->setIcon(Icons::icon(QStringLiteral("plus")));
    addAccount_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    addAccount_->setAutoRaise(true);
    addAccount_->setPopupMode(QToolButton::InstantPopup);
    const OpenAccountSetup openSetup = [this](const AccountSetupTarget& target) {
        if (openAccountSetup_) {
            openAccountSetup_(target);
        }
    };
    auto* addMenu = new QMenu(addAccount_);
    addMenu->setObjectName(QStringLiteral("addAccountMenu"));
    AddAccountItems::addTo(*addMenu, model_.context(), openSetup);
    addAccount_->setMenu(addMenu);
    addAccountPanel_ = new AddAccountPanel(model_.context(), openSetup, this);
    failedSends_->setObjectName(QStringLiteral("failedSends"));
    failedSends_->setAutoRaise(true);
    failedSends_->setPopupMode(QToolButton::InstantPopup);
    failedSends_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    failedSends_->setIcon(
        Icons::tinted(QStringLiteral("exclamationmark.triangle"), DesignTokens::color(CVColor::statusWarning)));
    auto* failedMenu = new QMenu(failedSends_);
    connect(failedMenu->addAction(qtTrId("sidebar.queue.retry")), &QAction::triggered, this, [this] {
        if (MailService* mail = model_.context().mail()) {
            mail->retryFailedSends();
        }
    });
    connect(failedMenu->addAction(qtTrId("sidebar.queue.discard")), &QAction::triggered, this, [this] {
        if (MailService* mail = model_.context().mail()) {
            mail->discardFailedSends();
        }
    });
    failedSends_->setMenu(failedMenu);
    status_->setObjectName(QStringLiteral("footerStatus"));
    QPalette captionPalette = status_->palette();
    captionPalette.setColor(QPalette::WindowText, DesignTokens::color(CVColor::textSecondary));
    status_->setPalette(captionPalette);
    footerRow->addWidget(addAccount_);
    footerRow->addStretch(1);
    footerRow->addWidget(failedSends_);
    syncing_->setObjectName(QStringLiteral("footerSyncing"));
    syncing_->setRange(0, 0);
    syncing_->setTextVisible(false);
    syncing_->setFixedSize(32, 6);
    footerRow->addWidget(statusIcon_);
    footerRow->addWidget(syncing_);
    footerRow->addWidget(status_);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(QMargins());
    column->setSpacing(0);
    column->addWidget(tree_, 1);
    auto* placeholder = new QVBoxLayout;
    placeholder->setContentsMargins(12, 8, 12, 8);
    placeholder->addWidget(addAccountPanel_);
    column->addLayout(placeholder);
    column->addWidget(footer_);

    connect(rows_, &QAbstractItemModel::rowsInserted, this, &SidebarView::expandInserted);
    connect(tree_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
        const SidebarItem* row = rows_->item(current);
        if (!showingSelection_ && row && row->selection) {
            model_.list().setSelection(row->selection);
        }
    });
    connect(tree_, &QWidget::customContextMenuRequested, this, &SidebarView::contextMenu);

    for (auto signal : {&SidebarState::accountTreesChanged, &SidebarState::unifiedUnreadCountChanged,
             &SidebarState::queueSummaryChanged, &SidebarState::snoozedCountChanged,
             &SidebarState::scheduledCountChanged, &SidebarState::flaggedCountChanged,
             &SidebarState::screenerInUseChanged, &SidebarState::screenerPendingCountChanged}) {
        connect(&model_.sidebar(), signal, this, &SidebarView::refresh);
    }
    connect(&model_.list(), &ListSelection::selectionChanged, this, &SidebarView::showSelection);
    AppContext& context = model_.context();
    connect(&context, &AppContext::stateChanged, this, [this] {
        observeProblems();
        refresh();
    });
    connect(&context, &AppContext::mailChanged, this, [this] {
        followMail();
        refresh();
    });
    followMail();
    observeProblems();
    refresh();
}

SidebarView::~SidebarView() = default;

void SidebarView::followMail()
{
    disconnect(mailConnection_);
    disconnect(enginesConnection_);
    if (MailService* mail = model_.context().mail()) {
        mailConnection_ = connect(mail, &MailService::syncStatusChanged, this, &SidebarView::refresh);
        enginesConnection_ = connect(mail, &MailService::enginesChanged, this, &SidebarView::refresh);
    }
}

void SidebarView::observeProblems()
{
    problemQuery_ = model_.reads().problems();
    if (problemQuery_) {
        // A failed read delivers nothing: the last problems stay.
        problemQuery_->onValue(this, [this](const LiveReads::Problems& problems) {
            problems_ = problems;
            refresh();
        });
    }
}

void SidebarView::refresh()
{
    const SidebarState& sidebar = model_.sidebar();
    SidebarInput input{.favorites = sidebar.favorites(),
        .accountTrees = sidebar.accountTrees(),
        .unifiedUnreadCount = sidebar.unifiedUnreadCount(),
        .screenerInUse = sidebar.screenerInUse(),
        .screenerPendingCount = sidebar.screenerPendingCount(),
        .snoozedCount = sidebar.snoozedCount(),
        .scheduledCount = sidebar.scheduledCount(),
        .flaggedCount = sidebar.flaggedCount(),
        .queueSummary = sidebar.queueSummary(),
        .problems = problems_};
    if (MailService* mail = model_.context().mail()) {
        input.syncStatus = mail->syncStatus();
    }
    FolderActions* folders = &model_.folders();
    input.managesFolders = [folders](std::int64_t accountId) { return folders->managesFolders(accountId); };
    input.canManage = [folders](const Mailbox& mailbox) { return folders->canManage(mailbox); };
    rows_->update(SidebarRows::build(input));
    showBanners();
    showSelection();

    const bool hasAccounts = !input.accountTrees.empty();
    footer_->setVisible(hasAccounts);
    addAccountPanel_->setVisible(!hasAccounts);
    const SidebarRows::FooterStatus footer = SidebarRows::footer(input.queueSummary, input.syncStatus);
    failedSends_->setVisible(footer.kind == SidebarRows::FooterStatus::Kind::failedSends);
    failedSends_->setText(footer.text);
    QPalette warning = failedSends_->palette();
    warning.setColor(QPalette::ButtonText, DesignTokens::color(CVColor::statusWarning));
    failedSends_->setPalette(warning);
    const bool caption = footer.kind != SidebarRows::FooterStatus::Kind::none
        && footer.kind != SidebarRows::FooterStatus::Kind::failedSends;
    status_->setVisible(caption);
    status_->setText(caption ? footer.text : QString());
    syncing_->setVisible(footer.kind == SidebarRows::FooterStatus::Kind::syncing);
    const bool offline = footer.kind == SidebarRows::FooterStatus::Kind::offline;
    statusIcon_->setVisible(offline);
    if (offline) {
        statusIcon_->setPixmap(Icons::icon(QStringLiteral("wifi.slash")).pixmap(16, 16));
    }
}

void SidebarView::showBanners()
{
    for (int section = 0; section < rows_->rowCount(); ++section) {
        const QModelIndex header = rows_->index(section, 0);
        const QModelIndex first = rows_->index(0, 0, header);
        const SidebarItem* row = rows_->item(first);
        if (!row || row->kind != SidebarItem::Kind::reauthBanner || !row->account || !row->problem) {
            continue;
        }
        const auto* shown = qobject_cast<ReauthBanner*>(tree_->indexWidget(first));
        if (shown && shown->account() == *row->account && shown->problem() == *row->problem) {
            continue;
        }
        // The view deletes the banner it replaces, and the banner of a removed row with it.
        auto* banner = new ReauthBanner(
            model_.context(), *row->account, *row->problem, [this](const AccountSetupTarget& target) {
                if (openAccountSetup_) {
                    openAccountSetup_(target);
                }
            });
        banner->installEventFilter(this);
        tree_->setIndexWidget(first, banner);
    }
}

bool SidebarView::eventFilter(QObject* watched, QEvent* event)
{
    // A banner given a new width may need another number of lines: the rows are laid out again
    // once, after the view has finished placing its widgets.
    auto* banner = qobject_cast<ReauthBanner*>(watched);
    if (banner && event->type() == QEvent::Resize && banner->sizeHint().height() != banner->height()
        && !relayoutPending_) {
        relayoutPending_ = true;
        QTimer::singleShot(0, this, [this] {
            relayoutPending_ = false;
            tree_->doItemsLayout();
        });
    }
    return QWidget::eventFilter(watched, event);
}

void SidebarView::showSelection()
{
    const std::optional<MailboxSelection>& selection = model_.list().selection();
    const QModelIndex index = selection ? rows_->indexOf(*selection) : QModelIndex();
    if (index == tree_->currentIndex()) {
        return;
    }
    showingSelection_ = true;
    if (index.isValid()) {
        tree_->setCurrentIndex(index);
    } else {
        tree_->clearSelection();
    }
    showingSelection_ = false;
}

void SidebarView::expandInserted(const QModelIndex& parent, int first, int last)
{
    // New groups open expanded; groups the user collapsed keep their state, as they are never re-inserted.
    std::vector<QModelIndex> pending;
    for (int row = first; row <= last; ++row) {
        pending.push_back(rows_->index(row, 0, parent));
    }
    while (!pending.empty()) {
        const QModelIndex index = pending.back();
        pending.pop_back();
        tree_->expand(index);
        for (int row = 0; row < rows_->rowCount(index); ++row) {
            pending.push_back(rows_->index(row, 0, index));
        }
    }
}

void SidebarView::contextMenu(const QPoint& position)
{
    const SidebarItem* row = rows_->item(tree_->indexAt(position));
    if (!row) {
        return;
    }
    QMenu menu(this);
    if ((row->kind == SidebarItem::Kind::folder || row->kind == SidebarItem::Kind::favorite) && row->mailbox) {
        FolderMenu::populate(menu, model_.folders(), *row->mailbox);
    } else if (row->kind == SidebarItem::Kind::accountHeader && row->canCreateFolder) {
        const std::int64_t accountId = row->accountId;
        connect(menu.addAction(qtTrId("folders.new")), &QAction::triggered, this, [this, accountId] {
            model_.folders().setFolderSheet(FolderSheet{.kind = FolderSheet::Create{accountId, std::nullopt}});
        });
    }
    if (!menu.isEmpty()) {
        menu.exec(tree_->viewport()->mapToGlobal(position));
    }
}

}  // namespace corvane
