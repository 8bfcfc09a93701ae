/*
 * Shows the messages for the model's selection and search text, with an overlay laid over the list
 * when the load state and the rows call for one. A query goes to the feed and the answer comes
 * back through showRows or showFailure, which both replace the rows, set load_, publish to the
 * model and then refresh the title and overlay. Selection travels both ways between the view and
 * the model; syncing_ and a comparison of the two sets keep it from going round in circles.
 * Context menus and drags get their ids from the same rule in the row model.
 */
#include "Views/MessageListView.h"

#include "App/AppModel.h"
#include "App/DragPayload.h"
#include "App/LaunchMetrics.h"
#include "App/LocaleNumber.h"
#include "App/MessageList/MessageListModel.h"
#include "Views/DesignTokens.h"
#include "Views/Icons.h"
#include "Views/Automation/SnoozeMenu.h"
#include "Views/MessageActionsMenu.h"
#include "Views/PlainLabel.h"
#include "Views/Print/PrintCommands.h"
#include "Views/Attachments/SaveFolderDialog.h"
#include "Views/MessageRowDelegate.h"

#include <QContextMenuEvent>
#include <QDrag>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace corvane {

namespace {

constexpr int overlayIconSize = 32;

// The returned function holds what clock() gave, not the model, and reads the time anew at each
// call.
std::function<QDateTime()> nowOf(AppModel& model)
{
    return [clock = model.context().clock()] {
        const auto sinceEpoch = clock->now().time_since_epoch();
        return QDateTime::fromMSecsSinceEpoch(
            std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch).count());
    };
}

}  // namespace

// The feed's reader keeps a pointer to the model's reads, and the view keeps one to the model
// itself, so the model has to outlive this view.
MessageListView::MessageListView(AppModel& model, QWidget* parent)
    : QListView(parent)
    , model_(&model)
    , rows_(new MessageListModel(this, nowOf(model)))
    , delegate_(new MessageRowDelegate(this, nowOf(model)))
    , feed_(new MessageListFeed([reads = &model.reads()](const std::optional<MailboxSelection>& selection,
                                    const QString& search) { return reads->messageSummaries(selection, search); },
          this))
    , printing_(new PrintCommands(model.printing(), PrintCommands::systemDialogs(this), this))
    , overlayView_(new QWidget(this))
    , overlayIcon_(new PlainLabel(overlayView_))
    , overlayTitle_(new PlainLabel(overlayView_))
    , overlayDescription_(new PlainLabel(overlayView_))
{
    Icons::ensureTheme();
    setObjectName(QStringLiteral("messageList"));
    setModel(rows_);
    setItemDelegate(delegate_);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(true);
    // Rows can be dragged out, but the list accepts no drops.
    setDragDropMode(QAbstractItemView::DragOnly);
    setDefaultDropAction(Qt::MoveAction);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    overlayView_->setObjectName(QStringLiteral("overlay"));
    // Clicks on the overlay fall through to the list beneath it.
    overlayView_->setAttribute(Qt::WA_TransparentForMouseEvents);
    overlayTitle_->setObjectName(QStringLiteral("overlayTitle"));
    overlayDescription_->setObjectName(QStringLiteral("overlayDescription"));
    for (QLabel* label : {overlayTitle_, overlayDescription_}) {
        label->setAlignment(Qt::AlignHCenter);
        label->setWordWrap(true);
    }
    QFont titleFont = overlayTitle_->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() + 3);
    titleFont.setWeight(QFont::DemiBold);
    overlayTitle_->setFont(titleFont);
    QPalette secondary = overlayDescription_->palette();
    secondary.setColor(QPalette::WindowText, DesignTokens::color(CVColor::textSecondary));
    overlayDescription_->setPalette(secondary);
    auto* overlayColumn = new QVBoxLayout(overlayView_);
    overlayColumn->setContentsMargins(int(CVSpace::s6), int(CVSpace::s6), int(CVSpace::s6), int(CVSpace::s6));
    overlayColumn->setSpacing(int(CVSpace::s2));
    // This stretch and the equal one after the labels keep the icon and texts centred vertically.
    overlayColumn->addStretch(1);
    overlayColumn->addWidget(overlayIcon_, 0, Qt::AlignHCenter);
    overlayColumn->addWidget(overlayTitle_);
    overlayColumn->addWidget(overlayDescription_);
    overlayColumn->addStretch(1);
    overlayView_->hide();

    // Start-up is measured when a person first sees rows, not when they reach the model.
    connect(this, &MessageListView::firstRowsPainted, this, &LaunchMetrics::inboxShown);
    connect(feed_, &MessageListFeed::rowsArrived, this, &MessageListView::showRows);
    connect(feed_, &MessageListFeed::failed, this, &MessageListView::showFailure);
    ListSelection& list = model.list();
    connect(&list, &ListSelection::selectionChanged, this, &MessageListView::followQuery);
    connect(&list, &ListSelection::searchTextChanged, this, &MessageListView::followQuery);
    // Restarts the feed even though the query is the same, where followQuery would only ask it to
    // follow.
    connect(&model.context(), &AppContext::stateChanged, this, [this] {
        // The database opened (or closed): what was observed before is no longer current.
        feed_->restart(query());
        load_ = MessageListPresentation::Load::pending;
        refresh();
    });
    connect(&model.sidebar(), &SidebarState::accountTreesChanged, this, &MessageListView::refresh);
    // The settings' choice shows at once.
    connect(&model.context(), &AppContext::userDefaultChanged, this, [this](const QString& key) {
        if (key == QLatin1String("accountOnRows")) {
            refresh();
        }
    });
    connect(&list, &ListSelection::selectedMessageIdsChanged, this, &MessageListView::selectFromModel);
    // The selection model exists only since setModel above, and another setModel call would bring
    // a new one without this connection.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &MessageListView::selectionFromView);

    // Comes after the feed's signals are connected, so that no answer is missed; the refresh then
    // shows the pending state.
    feed_->restart(query());
    refresh();
}

MessageListView::~MessageListView() = default;

MessageListFeed::Query MessageListView::query() const
{
    return {model_->list().selection(), model_->list().searchText()};
}

void MessageListView::followQuery()
{
    // The rows of the last query stay until the new one answers, with no empty state between.
    if (feed_->follow(query())) {
        load_ = MessageListPresentation::Load::pending;
    }
    refresh();
}

void MessageListView::showRows(const MessageListFeed::Rows& rows)
{
    // Changing the rows can change the view's selection, and without the guard selectionFromView
    // would write that to the model as if the user had done it.
    syncing_ = true;
    rows_->update(rows);
    syncing_ = false;
    // Has to be set before refresh, which works out the overlay from load_ and the row count.
    load_ = MessageListPresentation::Load::delivered;
    publishRows();
    refresh();
}

void MessageListView::paintEvent(QPaintEvent* event)
{
    QListView::paintEvent(event);
    // An empty mailbox counts too: a first start on an empty database still ends its measurement.
    if (!rowsPainted_ && load_ == MessageListPresentation::Load::delivered) {
        // Set before the signal, so a paint set off by a slot cannot emit it again. Paints while
        // the load is pending or failed do not count.
        rowsPainted_ = true;
        emit firstRowsPainted(rows_->rowCount());
    }
}

void MessageListView::showFailure()
{
    syncing_ = true;
    // Drops the rows of the last good answer, so the list does not show them beside the failure.
    rows_->update({});
    syncing_ = false;
    load_ = MessageListPresentation::Load::failed;
    publishRows();
    refresh();
}

void MessageListView::publishRows()
{
    ListSelection& list = model_->list();
    // The model gets the new rows before its selection is pruned, so whoever reacts to the pruned
    // selection finds the matching rows there.
    list.setVisibleRows(rows_->rows());
    if (std::optional<std::set<std::int64_t>> kept = rows_->pruned(list.selectedMessageIds())) {
        list.setSelectedMessageIds(std::move(*kept));
    }
    // Rows that arrived may carry ids the model had selected already.
    selectFromModel();
}

// Works out the title, the account display and the overlay from scratch out of the current state,
// so it can be called after any change and in any number.
void MessageListView::refresh()
{
    const std::optional<MailboxSelection>& selection = model_->list().selection();
    const QString& search = model_->list().searchText();
    const QVariant accountOnRows = model_->context().userDefault(QStringLiteral("accountOnRows"));
    // While the setting has no stored value, it counts as "always".
    rows_->setShowAccount(MessageListPresentation::showAccount(
        accountOnRows.isValid() ? accountOnRows.toString() : QStringLiteral("always"), selection, search));

    const QString title = MessageListPresentation::title(selection, search, model_->sidebar().accountTrees());
    // Refresh runs often; the signal goes out only when the text really differs.
    if (title != title_) {
        title_ = title;
        setAccessibleName(title_);
        emit titleChanged(title_);
    }

    overlay_ = MessageListPresentation::overlay(load_, rows_->rowCount() > 0, selection, search);
    const MessageListPresentation::OverlayContent content = MessageListPresentation::content(overlay_);
    overlayIcon_->setPixmap(Icons::tinted(content.symbol, DesignTokens::color(CVColor::textTertiary))
                                .pixmap(overlayIconSize, overlayIconSize));
    overlayTitle_->setText(content.title);
    overlayDescription_->setText(content.description);
    // A hidden label takes no room in the layout, so an empty description leaves no gap.
    overlayDescription_->setVisible(!content.description.isEmpty());
    overlayView_->setVisible(overlay_ != MessageListPresentation::Overlay::none);
    placeOverlay();
}

// Brings the view's selection in line with the model's. Ids without a row are passed over.
void MessageListView::selectFromModel()
{
    const std::set<std::int64_t>& selected = model_->list().selectedMessageIds();
    std::set<std::int64_t> shown;
    for (const QModelIndex& index : selectionModel()->selectedRows()) {
        if (const std::optional<std::int64_t> id = rows_->idAt(index)) {
            shown.insert(*id);
        }
    }
    // Ends the round trip: a click writes the ids to the model, the model's signal leads back
    // here, and the sets are already equal. It also spares the user a scroll.
    if (shown == selected) {
        return;
    }
    QItemSelection selection;
    std::optional<QModelIndex> only;
    for (const std::int64_t id : selected) {
        if (const std::optional<int> row = rows_->rowOf(id)) {
            const QModelIndex index = rows_->index(*row);
            selection.select(index, index);
            // Holds the index while one row is found and turns invalid from the second on. Ids 5
            // and 9 both shown: first the index of 5, then an invalid one, so nothing scrolls.
            only = only ? QModelIndex() : index;
        }
    }
    syncing_ = true;
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    if (only && only->isValid()) {
        // NoUpdate moves the current row, where keyboard movement starts, without touching the
        // selection just made.
        selectionModel()->setCurrentIndex(*only, QItemSelectionModel::NoUpdate);
        scrollTo(*only);
    }
    syncing_ = false;
}

void MessageListView::selectionFromView()
{
    // The change came from the model or from new rows, not from the user.
    if (syncing_) {
        return;
    }
    std::set<std::int64_t> ids;
    for (const QModelIndex& index : selectionModel()->selectedRows()) {
        if (const std::optional<std::int64_t> id = rows_->idAt(index)) {
            ids.insert(*id);
        }
    }
    model_->list().setSelectedMessageIds(std::move(ids));
}

std::vector<std::int64_t> MessageListView::contextMenuIds(const QModelIndex& index) const
{
    const std::optional<std::int64_t> id = rows_->idAt(index);
    return id ? rows_->targetIds(*id, model_->list().selectedMessageIds()) : std::vector<std::int64_t>();
}

// The menu is a child of the view, and contextMenuEvent deletes it sooner. Its entries hold the
// ids by value, so they act on these messages even if the selection changes while the menu is
// open.
QMenu* MessageListView::buildContextMenu(const std::vector<std::int64_t>& ids)
{
    if (ids.empty()) {
        return nullptr;
    }
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("messageMenu"));
    QVariantList applied;
    for (const std::int64_t id : ids) {
        applied << QVariant::fromValue(qlonglong(id));
    }
    menu->setProperty("messageIds", applied);

    addMessageActions(*menu, model_->messageActions(), model_->list().rows(ids),
        SnoozeMenu::submenu(*model_, [ids] { return ids; }, menu));
    menu->addSeparator();
    const QString saveTitle = ids.size() == 1 ? qtTrId("attachments.saveAll.menuOne")
                                              : qtTrId("attachments.saveAll.menu ").arg(localeNumber(ids.size()));
    connect(menu->addAction(saveTitle), &QAction::triggered, this,
        [this, ids] { SaveFolderDialog::saveAll(model_->attachmentSaving(), ids, this); });
    // Replying, showing the sender, printing and exporting take a single message id, so a menu for
    // two or more ends here.
    if (ids.size() != 1) {
        return menu;
    }
    const std::int64_t id = ids.front();
    menu->addSeparator();
    DraftStarter* starter = &model_->draftStarter();
    for (const auto& [title, kind] : {std::pair{qtTrId("reader.reply"), ComposeKind::reply},
             std::pair{qtTrId("reader.replyAll"), ComposeKind::replyAll},
             std::pair{qtTrId("reader.forward"), ComposeKind::forward}}) {
        connect(menu->addAction(title), &QAction::triggered, this, [starter, kind, id] { starter->compose(kind, id); });
    }
    // The sender is read when the entry is chosen: the menu is built on the GUI thread.
    connect(menu->addAction(qtTrId("contacts.show")), &QAction::triggered, this,
        [this, id] { model_->contacts().showSenderOf(id); });
    menu->addSeparator();
    connect(menu->addAction(qtTrId("print.message")), &QAction::triggered, this,
        [this, id] { printing_->printMessage(id, PrintScope::message); });
    connect(menu->addAction(qtTrId("print.exportPDF")), &QAction::triggered, this,
        [this, id] { printing_->exportPDF(id, PrintScope::message); });
    return menu;
}

// Uses the same target rule as contextMenuIds, so a drag carries the ids a menu on that row would
// apply to. An index without an id gives null, and startDrag then does nothing.
std::unique_ptr<QMimeData> MessageListView::dragData(const QModelIndex& index) const
{
    const std::optional<std::int64_t> id = rows_->idAt(index);
    if (!id) {
        return nullptr;
    }
    return DragPayload::mimeData(DragPayload::messages(rows_->targetIds(*id, model_->list().selectedMessageIds())));
}

void MessageListView::mousePressEvent(QMouseEvent* event)
{
    // Noted before the button is looked at, and kept as a persistent index, so it still names the
    // same row if others are inserted or removed before the drag starts.
    pressed_ = indexAt(event->position().toPoint());
    // A right click leaves the selection alone: the menu decides what it applies to.
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    QListView::mousePressEvent(event);
}

void MessageListView::contextMenuEvent(QContextMenuEvent* event)
{
    // A menu opened from the keyboard has no meaningful pointer position, so it applies to the
    // current row.
    const QModelIndex row = event->reason() == QContextMenuEvent::Keyboard ? currentIndex() : indexAt(event->pos());
    const std::unique_ptr<QMenu> menu(buildContextMenu(contextMenuIds(row)));
    // A click below the last row yields no ids and so a null menu.
    if (menu && !menu->isEmpty()) {
        menu->exec(event->globalPos());
    }
}

void MessageListView::startDrag(Qt::DropActions supportedActions)
{
    // The pressed row comes first; the current row stands in when the press hit none or its row
    // has since gone.
    std::unique_ptr<QMimeData> data = dragData(pressed_.isValid() ? QModelIndex(pressed_) : currentIndex());
    if (!data) {
        return;
    }
    // Qt's drag machinery takes over the QDrag once it has run, as in QAbstractItemView.
    auto* drag = new QDrag(this);
    // The QDrag takes ownership of the data, hence the release.
    drag->setMimeData(data.release());
    // The result is not used: unlike the base class, the view removes no rows after a move. They
    // change when the feed delivers again.
    drag->exec(supportedActions, Qt::MoveAction);
}

void MessageListView::resizeEvent(QResizeEvent* event)
{
    QListView::resizeEvent(event);
    placeOverlay();
}

void MessageListView::placeOverlay()
{
    // The overlay is a child of the view and not of the viewport, so it must be fitted by hand
    // after each resize and raised to lie above the viewport.
    overlayView_->setGeometry(viewport()->geometry());
    overlayView_->raise();
}

}  // namespace corvane
