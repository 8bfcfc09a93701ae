/*
 * Presents the attachment library as a filterable list with an empty state and a footer that
 * reports indexing. Changes of the filters, the search text, the sidebar selection or the
 * application state all lead to restartQuery, which replaces the running observation when the
 * resulting query differs. Each page it delivers goes through showPage, which swaps the rows and
 * restores the selection by id. Queries run only between enter and leave. The selection is kept as
 * a set of ids beside the list's own, because row numbers lose their meaning with each new page.
 */
#include "Views/Attachments/AttachmentLibraryView.h"

#include "App/AppModel.h"
#include "App/Attachments/AttachmentListModel.h"
#include "App/LocaleNumber.h"
#include "Attachments/AttachmentSender.h"
#include "Views/Attachments/AttachmentRowDelegate.h"
#include "Views/DesignTokens.h"
#include "Views/Icons.h"
#include "Views/PlainLabel.h"
#include "Views/Reader/ReaderStyle.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QLocale>
#include <QMenu>
#include <QProgressBar>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace corvane {

namespace {

constexpr int menuWidth = 200;

QFrame* divider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    return line;
}

QLabel* captionLabel(QWidget* parent)
{
    auto* label = new PlainLabel(parent);
    label->setFont(ReaderStyle::caption(label->font()));
    ReaderStyle::secondaryText(*label);
    return label;
}

QComboBox* menu(const QString& accessibleName, const char* name, QWidget* parent)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setAccessibleName(accessibleName);
    box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    return box;
}

// Takes the time from the application's clock and not from the system directly, so the date filter
// agrees with the rest of the program on what now is.
QDateTime currentTime(AppModel& model)
{
    const auto now = model.context().clock()->now();
    return QDateTime::fromMSecsSinceEpoch(
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count());
}

}  // namespace

AttachmentLibraryView::AttachmentLibraryView(AppModel& model, ChooseSaveFolder chooseFolder, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , chooseFolder_(std::move(chooseFolder))
    , rows_(new AttachmentListModel(this))
{
    setObjectName(QStringLiteral("attachmentLibrary"));
    setWindowTitle(qtTrId("sidebar.attachments"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(QMargins());
    column->setSpacing(0);

    auto* bar = new QWidget(this);
    buildFilterBar(bar);
    column->addWidget(bar);
    column->addWidget(divider(this));

    // The order of the two pages matters: updateEmptyState picks them by number, 0 for the list
    // and 1 for the empty state.
    body_ = new QStackedWidget(this);
    list_ = new QListView(body_);
    list_->setObjectName(QStringLiteral("attachmentList"));
    list_->setModel(rows_);
    list_->setItemDelegate(new AttachmentRowDelegate(list_));
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The list measures one row and uses that height for the others, which spares it a measurement
    // per row; the delegate must therefore give rows the same size.
    list_->setUniformItemSizes(true);
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    // The filter sees the key presses before the list does, which is how Return comes to open the
    // preview.
    list_->installEventFilter(this);
    body_->addWidget(list_);
    auto* empty = new QWidget(body_);
    empty->setObjectName(QStringLiteral("attachmentsEmpty"));
    auto* emptyColumn = new QVBoxLayout(empty);
    emptyColumn->addStretch(1);
    emptyIcon_ = new PlainLabel(empty);
    emptyTitle_ = new PlainLabel(empty);
    emptyTitle_->setObjectName(QStringLiteral("attachmentsEmptyTitle"));
    QFont titleFont = emptyTitle_->font();
    titleFont.setWeight(QFont::DemiBold);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.2);
    emptyTitle_->setFont(titleFont);
    emptyDescription_ = captionLabel(empty);
    emptyDescription_->setWordWrap(true);
    emptyDescription_->setAlignment(Qt::AlignCenter);
    for (QLabel* label : {emptyIcon_, emptyTitle_, emptyDescription_}) {
        emptyColumn->addWidget(label, 0, Qt::AlignHCenter);
    }
    emptyColumn->addStretch(1);
    body_->addWidget(empty);
    column->addWidget(body_, 1);
    column->addWidget(divider(this));

    auto* footer = new QWidget(this);
    auto* footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(12, 4, 12, 4);
    footerRow->setSpacing(8);
    count_ = captionLabel(footer);
    count_->setObjectName(QStringLiteral("attachmentsCount"));
    indexingProgress_ = new QProgressBar(footer);
    indexingProgress_->setRange(0, 0);
    indexingProgress_->setMaximumSize(48, 8);
    indexingProgress_->setTextVisible(false);
    indexingWarning_ = new PlainLabel(footer);
    indexingWarning_->setPixmap(
        Icons::tinted(QStringLiteral("exclamationmark.triangle"), DesignTokens::color(CVColor::statusWarning))
            .pixmap(12, 12));
    indexingText_ = captionLabel(footer);
    indexingText_->setObjectName(QStringLiteral("attachmentsIndexing"));
    footerRow->addWidget(count_);
    footerRow->addStretch(1);
    footerRow->addWidget(indexingProgress_);
    footerRow->addWidget(indexingWarning_);
    footerRow->addWidget(indexingText_);
    column->addWidget(footer);

    // Copies the user's selection from row numbers into ids. While showPage replaces the rows this
    // must stay out of the way, or the intermediate states would overwrite the very ids that are
    // about to be restored.
    connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (restoring_) {
            return;
        }
        selection_.clear();
        for (const QModelIndex& index : list_->selectionModel()->selectedRows()) {
            selection_.insert(rows_->item(index.row()).id());
        }
        emit selectionChanged();
    });
    connect(list_, &QListView::doubleClicked, this, &AttachmentLibraryView::previewSingle);
    connect(list_, &QListView::customContextMenuRequested, this, &AttachmentLibraryView::openContextMenu);

    AttachmentLibrary& library = model_.attachmentLibrary();
    // The flag remembers that a run was seen going, so only its end reads the senders again, as
    // the run may have added attachments from new ones. Other changes of the indexing state just
    // update the footer.
    connect(&library, &AttachmentLibrary::indexingChanged, this, [this] {
        if (indexing_ && model_.attachmentLibrary().indexing() != AttachmentIndexing::running) {
            indexing_ = false;
            readSenders();
        }
        updateFooter();
    });
    ListSelection& list = model_.list();
    // These signals can also come while the library is not shown; restartQuery ignores them then,
    // and enter starts from the values that hold at that time.
    connect(&list, &ListSelection::searchTextChanged, this, &AttachmentLibraryView::restartQuery);
    connect(&list, &ListSelection::selectionChanged, this, &AttachmentLibraryView::restartQuery);
    connect(&model_.sidebar(), &SidebarState::accountTreesChanged, this, &AttachmentLibraryView::fillAccountMenu);
    connect(&model_.context(), &AppContext::stateChanged, this, &AttachmentLibraryView::restartQuery);
    // Puts the menus and the footer into a valid state before the first visit. The sender menu has
    // just its first entry until enter reads the senders.
    fillAccountMenu();
    fillSenderMenu({});
    updateEmptyState();
    updateFooter();
}

AttachmentLibraryView::~AttachmentLibraryView() = default;

void AttachmentLibraryView::buildFilterBar(QWidget* bar)
{
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(8);
    kindMenu_ = menu(qtTrId("attachments.filter.kind"), "kindMenu", bar);
    // The first entry carries no data, and the handler below reads the missing value as no filter.
    // The separator takes index 1, so the kinds start at index 2.
    kindMenu_->addItem(qtTrId("attachments.filter.anyKind"));
    kindMenu_->insertSeparator(1);
    for (const AttachmentKind kind : AttachmentKinds::allCases) {
        kindMenu_->addItem(LibraryTexts::kindLabel(kind), QString::fromUtf8(toString(kind)));
    }
    senderMenu_ = menu(qtTrId("attachments.filter.sender"), "senderMenu", bar);
    senderMenu_->setMaximumWidth(menuWidth);
    // Addresses can be long, so this menu takes its width from a minimum of twelve characters and
    // not from its longest entry.
    senderMenu_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    senderMenu_->setMinimumContentsLength(12);
    dateMenu_ = menu(qtTrId("attachments.filter.date"), "dateMenu", bar);
    for (const LibraryPeriod period : LibraryPeriods::allCases) {
        dateMenu_->addItem(QCoreApplication::translate(nullptr, LibraryPeriods::labelKey(period)), QString::fromUtf8(toString(period)));
    }
    accountMenu_ = menu(qtTrId("attachments.filter.account"), "accountMenu", bar);
    accountMenu_->setMaximumWidth(menuWidth);
    for (QComboBox* box : {kindMenu_, senderMenu_, dateMenu_, accountMenu_}) {
        row->addWidget(box);
    }
    row->addStretch(1);

    // The activated signal comes only from the user's choice, not from code that sets the index.
    // Refilling a menu or setting the filters therefore does not change a filter or start a query
    // through these handlers.
    connect(kindMenu_, &QComboBox::activated, this, [this] {
        const QString raw = kindMenu_->currentData().toString();
        filters_.kind = raw.isEmpty() ? std::nullopt : AttachmentKinds::fromString(raw.toStdString());
        restartQuery();
    });
    connect(senderMenu_, &QComboBox::activated, this, [this] {
        const QString address = senderMenu_->currentData().toString();
        filters_.sender = address.isEmpty() ? std::nullopt : std::optional(address.toStdString());
        restartQuery();
    });
    connect(dateMenu_, &QComboBox::activated, this, [this] {
        const auto period = LibraryPeriods::fromString(dateMenu_->currentData().toString().toStdString());
        // The current time goes in together with the period, so the choice is fixed relative to
        // the moment it was made. A value that cannot be read counts as the whole time.
        filters_.setPeriod(period.value_or(LibraryPeriod::all), currentTime(model_));
        restartQuery();
    });
    connect(accountMenu_, &QComboBox::activated, this, [this] {
        const QVariant id = accountMenu_->currentData();
        // Here the test is whether there is a value at all and not whether it is zero, so the
        // first entry, which has none, is the one that lifts the filter.
        filters_.accountId = id.isValid() ? std::optional<std::int64_t>(id.toLongLong()) : std::nullopt;
        restartQuery();
    });
}

// Rebuilds the entries when the accounts change and then finds the filtered account again by id,
// since its position may have moved. With accounts 3 and 7 the indexes are 0 for any account, 1
// for the separator, 2 for account 3 and 3 for account 7, so a filter on 7 selects index 3.
void AttachmentLibraryView::fillAccountMenu()
{
    const std::vector<AccountTree>& trees = model_.sidebar().accountTrees();
    accountMenu_->clear();
    accountMenu_->addItem(qtTrId("attachments.filter.anyAccount"));
    accountMenu_->insertSeparator(1);
    for (const AccountTree& tree : trees) {
        accountMenu_->addItem(QString::fromStdString(tree.account.email), QVariant::fromValue<qlonglong>(tree.id()));
    }
    // A chosen account keeps filtering when the menu goes away with the second account.
    const int chosen = filters_.accountId ? accountMenu_->findData(QVariant::fromValue<qlonglong>(*filters_.accountId)) : 0;
    accountMenu_->setCurrentIndex(std::max(chosen, 0));
    accountMenu_->setVisible(trees.size() >= 2);
}

// The separator is added only when senders follow it. The chosen sender is looked up by address,
// not by position, as the order and the counts may differ from the last reading.
void AttachmentLibraryView::fillSenderMenu(const std::vector<AttachmentSender>& senders)
{
    senderMenu_->clear();
    senderMenu_->addItem(qtTrId("attachments.filter.anySender"));
    if (!senders.empty()) {
        senderMenu_->insertSeparator(1);
    }
    for (const AttachmentSender& sender : senders) {
        senderMenu_->addItem(LibraryTexts::senderEntry(sender.name, sender.address, sender.count),
            QString::fromStdString(sender.address));
    }
    const int chosen = filters_.sender ? senderMenu_->findData(QString::fromStdString(*filters_.sender)) : 0;
    senderMenu_->setCurrentIndex(std::max(chosen, 0));
}

// The senders arrive through a callback, so the menu keeps its former entries until then.
void AttachmentLibraryView::readSenders()
{
    model_.attachmentLibrary().senders(
        this, [this](std::vector<AttachmentSender> senders) { fillSenderMenu(senders); });
}

// Begins a visit with all filters lifted. The view must be marked active first, because setFilters
// ends in restartQuery, which does nothing for an inactive view. The pending count of an earlier
// visit is cleared so that the footer does not show it until the first page brings a new one.
void AttachmentLibraryView::enter()
{
    active_ = true;
    pending_ = 0;
    setFilters({});
    readSenders();
    AttachmentLibrary& library = model_.attachmentLibrary();
    library.indexAttachments();
    // Read after the start, since there may be nothing to run; the flag then stays off and no end
    // of a run is awaited.
    indexing_ = library.indexing() == AttachmentIndexing::running;
    updateFooter();
}

// Stores the filters first, then makes the menus show them. Setting the indexes does not trigger
// the menus' handlers, so four changed menus still lead to the single query at the end.
void AttachmentLibraryView::setFilters(LibraryFilters filters)
{
    filters_ = std::move(filters);
    const auto select = [](QComboBox* box, const QVariant& value) {
        // A lookup that finds nothing gives -1, which would leave the menu blank; the first entry
        // is shown in that case.
        box->setCurrentIndex(value.isValid() ? std::max(box->findData(value), 0) : 0);
    };
    select(kindMenu_, filters_.kind ? QVariant(QString::fromUtf8(toString(*filters_.kind))) : QVariant());
    select(senderMenu_, filters_.sender ? QVariant(QString::fromStdString(*filters_.sender)) : QVariant());
    select(dateMenu_, QString::fromUtf8(toString(filters_.period)));
    select(accountMenu_, filters_.accountId ? QVariant::fromValue<qlonglong>(*filters_.accountId) : QVariant());
    restartQuery();
}

// Ends the visit. Clearing the flag before stopping the run keeps the stop from being taken for a
// finished run, which would read the senders again. Without the observation no further pages are
// asked for, and the next enter has to open a new one.
void AttachmentLibraryView::leave()
{
    active_ = false;
    // The run fetches for the library only; it stops with it and the next visit carries on.
    indexing_ = false;
    model_.attachmentLibrary().stopIndexing();
    observation_.reset();
    query_.reset();
}

const std::vector<AttachmentItem>& AttachmentLibraryView::items() const
{
    return rows_->items();
}

std::vector<AttachmentItem> AttachmentLibraryView::selectedItems() const
{
    // The qualified name is needed because the method hides the free function of the same name.
    // Ids without a row in the current list have no item to return.
    return corvane::selectedItems(rows_->items(), selection_);
}

// Builds the query from the filters, the search text and, if the sidebar selection has one, a
// contact's address, and opens an observation for it. Many of the signals that lead here leave the
// query as it was; the comparison then keeps the running observation and spares the list a new
// read. Without an open store no observation is made, and the next change of the application state
// tries again.
void AttachmentLibraryView::restartQuery()
{
    if (!active_) {
        return;
    }
    const std::optional<MailboxSelection>& selection = model_.list().selection();
    const std::optional<std::string> contact = selection ? selection->contactAddress() : std::nullopt;
    AttachmentQuery query = filters_.query(model_.list().searchText(), contact);
    const bool ready = model_.context().state().store() != nullptr;
    if (observation_ && query_ == query) {
        return;
    }
    // The old observation is dropped before the new one is opened. The old rows stay in the list
    // meanwhile, and with the loaded flag off the empty state cannot appear before the new query
    // has answered.
    observation_.reset();
    query_.reset();
    loaded_ = false;
    if (ready) {
        observation_ = model_.attachmentLibrary().library(query);
    }
    if (observation_) {
        // The query is remembered only along with its observation, so the comparison above always
        // describes what is being observed.
        query_ = std::move(query);
        observation_->onValue(this, [this](const AttachmentLibrary::Page& page) { showPage(page); });
        connect(observation_.get(), &Observation::changed, this, [this] {
            // A failed read empties the list so that the empty state shows.
            if (observation_ && observation_->phase() == Observation::Phase::failed) {
                showPage({});
            }
        });
    }
    updateEmptyState();
}

// Takes over one result of the observation. The surviving ids are worked out before the rows
// change, and the selection handler is held off while the rows are swapped and the selection is
// put back. Only then is the member set updated and the change announced, so listeners that call
// selectedItems see rows and ids that belong together.
void AttachmentLibraryView::showPage(const AttachmentLibrary::Page& page)
{
    // An empty result of keptSelection means the present selection is used as it stands.
    const std::set<std::int64_t> kept = keptSelection(selection_, page.items).value_or(selection_);
    restoring_ = true;
    rows_->setItems(page.items);
    applySelection(kept);
    restoring_ = false;
    selection_ = kept;
    pending_ = page.pending;
    loaded_ = true;
    updateEmptyState();
    updateFooter();
    // The rows behind the selection may have changed even when the ids did not.
    emit selectionChanged();
}

// Collects the rows into one selection and applies it in a single step that also clears the
// previous one, so the list does not signal and repaint for each row.
void AttachmentLibraryView::applySelection(const std::set<std::int64_t>& ids)
{
    QItemSelection chosen;
    for (int row = 0; row < rows_->rowCount(); ++row) {
        if (ids.contains(rows_->item(row).id())) {
            const QModelIndex index = rows_->index(row);
            chosen.select(index, index);
        }
    }
    list_->selectionModel()->select(chosen, QItemSelectionModel::ClearAndSelect);
}

// Chooses between the list and the empty state. Having no rows counts as empty only after a page
// has arrived. The text then depends on whether a filter or a search is in force: no matches in
// that case, otherwise no attachments at all.
void AttachmentLibraryView::updateEmptyState()
{
    const bool empty = loaded_ && rows_->items().empty();
    body_->setCurrentIndex(empty ? 1 : 0);
    if (!empty) {
        return;
    }
    const bool filtered = filters_.isFiltered(model_.list().searchText());
    emptyIcon_->setPixmap(Icons::icon(QString::fromLatin1(filtered ? "magnifyingglass" : "paperclip")).pixmap(48, 48));
    emptyTitle_->setText(filtered ? qtTrId("attachments.noMatches.title") : qtTrId("attachments.empty.title"));
    emptyDescription_->setText(
        filtered ? qtTrId("attachments.noMatches.description") : qtTrId("attachments.empty.description"));
}

// The indexing state is shown only while attachments are still pending. A run with 3 pending shows
// the busy bar and the text, a failed one with 3 pending shows the warning and its text, and with
// 0 pending both are hidden whatever the state.
void AttachmentLibraryView::updateFooter()
{
    count_->setText(LibraryTexts::count(rows_->items().size()));
    const AttachmentIndexing indexing = model_.attachmentLibrary().indexing();
    const QString pending = localeNumber(pending_);
    const bool running = indexing == AttachmentIndexing::running && pending_ >= 1;
    const bool failed = indexing == AttachmentIndexing::failed && pending_ >= 1;
    indexingProgress_->setVisible(running);
    indexingWarning_->setVisible(failed);
    indexingText_->setVisible(running || failed);
    if (running) {
        indexingText_->setText(qtTrId("attachments.indexing ", pluralCount(pending_)).arg(pending));
    } else if (failed) {
        indexingText_->setText(qtTrId("attachments.indexingFailed ", pluralCount(pending_)).arg(pending));
    }
}

// Decides what the menu acts on. With rows A and B selected, a click on B offers actions for both,
// while a click on an unselected row C offers them for C alone and leaves the selection as it is.
// A click beside the rows selects nothing, so no menu opens.
void AttachmentLibraryView::openContextMenu(const QPoint& position)
{
    const QModelIndex clicked = list_->indexAt(position);
    std::set<std::int64_t> ids;
    if (clicked.isValid() && !list_->selectionModel()->isSelected(clicked)) {
        ids.insert(rows_->item(clicked.row()).id());
    } else if (clicked.isValid()) {
        ids = selection_;
    }
    const std::vector<AttachmentItem> chosen = corvane::selectedItems(rows_->items(), ids);
    if (chosen.empty()) {
        return;
    }
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("attachmentContextMenu"));
    std::vector<Attachment> attachments;
    for (const AttachmentItem& item : chosen) {
        attachments.push_back(item.attachment);
    }
    if (chosen.size() == 1) {
        // The actions work on copies made before the menu opens. The menu runs its own event loop,
        // during which a new page may replace the rows, and the chosen action must still apply to
        // what was clicked.
        const AttachmentItem item = chosen.front();
        AttachmentLibrary* library = &model_.attachmentLibrary();
        menu.addAction(qtTrId("reader.attachment.quickLook"), this, [library, item] { library->preview(item); });
        menu.addAction(qtTrId("attachments.showMessage"), this,
            [library, id = item.attachment.messageId] { library->reveal(id); });
        menu.addSeparator();
        menu.addAction(qtTrId("reader.attachment.save"), this, [this, attachments] { save(attachments); });
    } else {
        menu.addAction(
            qtTrId("attachments.saveSelected ", pluralCount(chosen.size())).arg(localeNumber(chosen.size())), this,
            [this, attachments] { save(attachments); });
    }
    // The position is relative to the list's viewport, so it is mapped from there and not from the
    // list with its frame. The call returns once the menu has closed, so the menu can live on the
    // stack.
    menu.exec(list_->viewport()->mapToGlobal(position));
}

// Serves both a double click and Return, and opens a preview only for exactly one selected
// attachment. The second check covers an id whose row is no longer in the list.
void AttachmentLibraryView::previewSingle()
{
    if (selection_.size() != 1) {
        return;
    }
    const std::vector<AttachmentItem> chosen = selectedItems();
    if (!chosen.empty()) {
        model_.attachmentLibrary().preview(chosen.front());
    }
}

void AttachmentLibraryView::save(std::vector<Attachment> attachments)
{
    // The dialog receives its own list of attachments, so the selection may change while the
    // folder is being chosen.
    SaveFolderDialog::save(model_.attachmentSaving(), std::move(attachments), chooseFolder_, this);
}

// Return and the keypad's Enter open the preview. The key counts as handled even when the
// selection is empty or holds several rows, so the list does not act on it as well; other events
// go on as usual.
bool AttachmentLibraryView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == list_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            previewSingle();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace corvane
