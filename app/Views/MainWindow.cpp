/*
 * Builds the main window's pages and keeps them in step with the model. Context state picks the
 * page (loading, working or failed), while the list selection drives the toolbar, the content
 * column and the detail column. User actions run the other way: toolbar buttons, the search field
 * and shortcuts call into the model, whose signals then bring the views up to date. The widgets
 * are all built before the signals are connected, since the update methods use them without asking
 * whether they exist. The command palette follows the model's request and is tracked until it is
 * dismissed or replaced.
 */
#include "Views/MainWindow.h"

#include "App/LocaleNumber.h"
#include "Views/Attachments/AttachmentDetailView.h"
#include "Views/Attachments/AttachmentLibraryView.h"
#include "Views/Attachments/MultiSelectionSavePart.h"
#include "Views/PlainLabel.h"
#include "Views/PlainToolTip.h"
#include "Views/Reader/ReaderView.h"
#include "Views/Banners/BannerStack.h"
#include "Views/Reader/UnsubscribeConfirmation.h"

#include "Views/DatabaseErrorView.h"
#include "Views/DesignTokens.h"
#include "Views/UpdateNoticeBar.h"

#include "App/AppModel.h"
#include "App/ShortcutInfo.h"
#include "Views/Automation/AutomationDialogs.h"
#include "Views/Automation/SnoozeMenu.h"
#include "Views/CommandKeys.h"
#include "Views/CommandPalette.h"
#include "Views/Contacts/ContactHeader.h"
#include "Views/FolderDialogs.h"
#include "Views/GmailKeyFilter.h"
#include "Views/Icons.h"
#include "Views/ContentColumn.h"
#include "Views/MenuBar.h"
#include "Views/MessageListView.h"
#include "Views/MultiSelectionActions.h"
#include "Views/SidebarView.h"

#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace corvane {

// Builds the pages, then the dialogs and the menu bar, then connects the model, and last runs the
// updates once by hand, because signals report only later changes. The window and its handlers
// keep plain pointers to the model and its parts, so the model has to outlive the window.
MainWindow::MainWindow(AppModel& model, QWidget* parent)
    : QMainWindow(parent)
    , model_(&model)
    , updateNotice_(new UpdateNoticeBar(this))
    , pages_(new QStackedWidget(this))
{
    Icons::ensureTheme();
    // Qt puts a restored window back on a screen that still exists, and inside it.
    if (!restoreGeometry(model.context().userDefault(QString::fromLatin1(geometryKey)).toByteArray())) {
        // On a first start nothing is stored, the byte array is empty and restoreGeometry()
        // returns false, which leads here. Data that Qt cannot read ends the same way.
        resize(defaultSize);
    }
    auto* frame = new QWidget(this);
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(QMargins());
    column->setSpacing(0);

    auto* loading = new QWidget(pages_);
    loading->setObjectName(QStringLiteral("loading"));
    auto* loadingColumn = new QVBoxLayout(loading);
    loadingColumn->addStretch(1);
    auto* progress = new QProgressBar(loading);
    // A range from 0 to 0 makes the bar a busy indicator with no percentage.
    progress->setRange(0, 0);
    progress->setMaximumWidth(240);
    loadingColumn->addWidget(progress, 0, Qt::AlignHCenter);
    loadingColumn->addWidget(new PlainLabel(qtTrId("state.loading"), loading), 0, Qt::AlignHCenter);
    loadingColumn->addStretch(1);
    // The order of these two pages is fixed: showState() selects loading as index 0 and the
    // working window as index 1. Error pages are added behind them and so do not shift either.
    pages_->addWidget(loading);
    pages_->addWidget(workingWindow());

    column->addWidget(pages_, 1);
    column->addWidget(updateNotice_);
    setCentralWidget(frame);

    new FolderDialogs(model.folders(), model.sidebar(), this);
    new AutomationDialogs(model, this);
    menuBar_ = new MenuBar(model, this);
    setMenuBar(menuBar_);
    new UnsubscribeConfirmation(model.unsubscribing(), this);

    ListSelection& list = model.list();
    connect(&model.commands(), &Commands::paletteChanged, this, &MainWindow::showPalette);
    connect(&model.context(), &AppContext::stateChanged, this, &MainWindow::showState);
    // Each of these signals can change both what the buttons may do and what the detail column
    // shows, so each one runs both updates.
    for (auto signal : {&ListSelection::selectedMessageIdsChanged, &ListSelection::selectionChanged,
             &ListSelection::contactShowsAttachmentsChanged}) {
        connect(&list, signal, this, &MainWindow::updateToolbar);
        connect(&list, signal, this, &MainWindow::updateDetail);
    }
    // The list's rows follow every commit: read and flag changes show in the pane.
    connect(&list, &ListSelection::visibleRowsChanged, this, &MainWindow::updateDetail);
    showState();
    updateToolbar();
    updateDetail();
}

// Creates the toolbar, the three columns and the banners, and fills most of the window's widget
// members on the way. It runs once, from the constructor, and must finish before updateToolbar(),
// updateDetail() or updateContent() is called.
QWidget* MainWindow::workingWindow()
{
    auto* working = new QWidget(pages_);
    working->setObjectName(QStringLiteral("working"));
    auto* column = new QVBoxLayout(working);
    column->setContentsMargins(QMargins());
    column->setSpacing(0);

    toolbar_ = new QToolBar(working);
    toolbar_->setObjectName(QStringLiteral("toolbar"));
    toolbar_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // The toolbar shows icons alone, so the text reaches the user as the tooltip. The object name
    // is fixed and does not change with the language.
    const auto addAction = [this](const QString& text, const char* symbol, const char* name) {
        QAction* action = toolbar_->addAction(Icons::icon(QString::fromLatin1(symbol)), text);
        action->setObjectName(QString::fromLatin1(name));
        action->setToolTip(plainToolTip(text));
        return action;
    };
    QAction* archive = addAction(qtTrId("actions.archive"), "archivebox", "archive");
    QAction* trash = addAction(qtTrId("actions.delete"), "trash", "delete");
    QAction* flag = addAction(qtTrId("shortcuts.toggleFlag"), "flag", "toggleFlag");
    // These three are switched together in updateToolbar(). The snooze button has a further
    // condition and is kept apart.
    messageActions_ = {archive, trash, flag};
    ListSelection* selection = &model_->list();
    // The selection is read when the callback is called and not when the button is made, so one
    // button serves every later selection.
    snooze_ = toolbar_->addWidget(SnoozeMenu::button(*model_, [selection] { return selection->selectedInOrder(); }, toolbar_));
    snooze_->setObjectName(QStringLiteral("snooze"));
    // Never off: without an account the draft is simply not made.
    QAction* newMessage = addAction(qtTrId("toolbar.newMessage"), "square.and.pencil", "newMessage");
    DraftStarter* starter = &model_->draftStarter();
    connect(newMessage, &QAction::triggered, this,
        [starter] { starter->compose(ComposeKind::newMessage, std::nullopt); });
    MessageActions* actions = &model_->messageActions();
    ListSelection* list = &model_->list();
    // The rows are fetched at the moment of the click. Capturing them here would freeze the
    // selection as it was while the window was being built.
    connect(archive, &QAction::triggered, this, [actions, list] { actions->archive(list->selectedRows()); });
    connect(trash, &QAction::triggered, this, [actions, list] { actions->trash(list->selectedRows()); });
    connect(
        flag, &QAction::triggered, this, [actions, list] { actions->setFlagged(list->selectedRows(), std::nullopt); });
    auto* search = new QLineEdit(toolbar_);
    search_ = search;
    search->setObjectName(QStringLiteral("search"));
    search->setClearButtonEnabled(true);
    search->addAction(Icons::icon(QStringLiteral("magnifyingglass")), QLineEdit::LeadingPosition);
    search->setMaximumWidth(320);
    auto* spacer = new QWidget(toolbar_);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolbar_->addWidget(spacer);
    toolbar_->addWidget(search);
    connect(search, &QLineEdit::textChanged, list, &ListSelection::setSearchText);
    // Typing sets the model's text, and the model's signal comes back here. Without the comparison
    // that echo would call setText() on every keystroke, which moves the cursor to the end; with
    // it, only a change from elsewhere, such as a cleared search, rewrites the field.
    connect(list, &ListSelection::searchTextChanged, search, [list, search] {
        if (search->text() != list->searchText()) {
            search->setText(list->searchText());
        }
    });
    // The flag is a one-time request. It is lowered once the field has the focus, so that raising
    // it again is a change the model can report.
    connect(list, &ListSelection::focusSearchChanged, search, [list, search] {
        if (list->focusSearch()) {
            search->setFocus();
            list->setFocusSearch(false);
        }
    });
    column->addWidget(toolbar_);

    auto* splitter = new QSplitter(Qt::Horizontal, working);
    splitter->setObjectName(QStringLiteral("columns"));
    splitter->setChildrenCollapsible(false);
    sidebar_ = new SidebarView(*model_, splitter);
    sidebar_->setMinimumWidth(sidebarWidths[0]);
    sidebar_->setMaximumWidth(sidebarWidths[2]);
    // The content column shows the message list, the scheduled list or the attachment library,
    // below a correspondent's header while the selection is a contact. The reader takes the
    // detail column.
    auto* contentArea = new QWidget(splitter);
    auto* contentLayout = new QVBoxLayout(contentArea);
    contentLayout->setContentsMargins(QMargins());
    contentLayout->setSpacing(0);
    contentLayout->addWidget(new ContactHeader(model_->contacts(), model_->list(), contentArea));
    auto* content = new MessageListView(*model_, contentArea);
    library_ = new AttachmentLibraryView(*model_, SaveFolderDialog::chooser(), contentArea);
    contentColumn_ = new ContentColumn(*model_, content, library_, contentArea);
    contentLayout->addWidget(contentColumn_, 1);
    connect(contentColumn_, &ContentColumn::titleChanged, this, &QWidget::setWindowTitle);
    setWindowTitle(contentColumn_->title());
    contentArea->setMinimumWidth(contentWidths[0]);
    contentArea->setMaximumWidth(contentWidths[2]);
    // The reader is the first page; the second is the multi-selection pane.
    detail_ = new QStackedWidget(splitter);
    detail_->setObjectName(QStringLiteral("detailColumn"));
    detail_->addWidget(new ReaderView(*model_, detail_));
    auto* multiSelection = new QWidget(detail_);
    multiSelection->setObjectName(QStringLiteral("multiSelection"));
    auto* multiColumn = new QVBoxLayout(multiSelection);
    multiColumn->setSpacing(static_cast<int>(CVSpace::s3));
    multiColumn->addStretch(1);
    multiTitle_ = new PlainLabel(multiSelection);
    multiTitle_->setObjectName(QStringLiteral("multiSelectionTitle"));
    QFont titleFont = multiTitle_->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.25);
    titleFont.setWeight(QFont::DemiBold);
    multiTitle_->setFont(titleFont);
    multiColumn->addWidget(multiTitle_, 0, Qt::AlignHCenter);
    multiActions_ = new MultiSelectionActions(model_->messageActions(), {}, multiSelection);
    multiActions_->setSnoozeButton(
        SnoozeMenu::button(*model_, [selection] { return selection->selectedInOrder(); }, multiActions_));
    multiColumn->addWidget(multiActions_, 0, Qt::AlignHCenter);
    multiSave_ = new MultiSelectionSavePart(*model_, SaveFolderDialog::chooser(), multiSelection);
    multiColumn->addWidget(multiSave_, 0, Qt::AlignHCenter);
    multiColumn->addStretch(1);
    detail_->addWidget(multiSelection);
    attachmentDetail_ = new AttachmentDetailView(*model_, SaveFolderDialog::chooser(), detail_);
    detail_->addWidget(attachmentDetail_);
    // The library and the detail pane do not know each other; the window carries the whole
    // selection across on each change.
    connect(library_, &AttachmentLibraryView::selectionChanged, attachmentDetail_,
        [this] { attachmentDetail_->setSelected(library_->selectedItems()); });
    bindCommands(content);
    // Adding the columns here settles their order from left to right, whatever order they were
    // created in. The stretch factor below goes by that order: index 2 is the detail column, which
    // takes the extra width when the window grows.
    splitter->addWidget(sidebar_);
    splitter->addWidget(contentArea);
    splitter->addWidget(detail_);
    splitter->setStretchFactor(2, 1);
    // At the default width of 1200 the columns start at 240, 380 and 1200 - 240 - 380 = 580.
    splitter->setSizes({sidebarWidths[1], contentWidths[1], defaultSize.width() - sidebarWidths[1] - contentWidths[1]});

    column->addWidget(splitter, 1);
    column->addWidget(new BannerStack(*model_, working));
    return working;
}

// Loading and ready select pages that exist for the window's whole life. A failure page is made
// anew each time, since its text comes from that one failure.
void MainWindow::showState()
{
    const AppContext::State& state = model_->context().state();
    switch (state.kind()) {
    case AppContext::State::Kind::loading:
        pages_->setCurrentIndex(0);
        return;
    case AppContext::State::Kind::ready:
        pages_->setCurrentIndex(1);
        return;
    case AppContext::State::Kind::failed: {
        // Removes the page of an earlier failure, so repeated failures leave one page in the
        // stack. On the first failure the pointer is null and the delete does nothing.
        delete errorPage_;
        auto* errorView = new DatabaseErrorView(state.failure(), pages_);
        errorPage_ = errorView;
        // Queued, so the application quits from the event loop after the view's own handler has
        // returned.
        connect(errorView, &DatabaseErrorView::quitRequested, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        pages_->addWidget(errorView);
        pages_->setCurrentWidget(errorView);
        return;
    }
    }
}

// False until workingWindow() has made the content column.
bool MainWindow::showsAttachments() const
{
    return contentColumn_ && contentColumn_->showsAttachments();
}

// Creates the shortcuts that do not sit in a menu: Backspace for the whole window, and next and
// previous for the list. Each handler asks canPerform() when the key is pressed, because these
// actions are never disabled and would otherwise run with nothing to act on.
void MainWindow::bindCommands(QWidget* listColumn)
{
    const auto bind
        = [this](ShortcutAction command, QList<QKeySequence> extraKeys, QWidget* owner, Qt::ShortcutContext context) {
              auto* action = new QAction(ShortcutInfo::of(command).localizedTitle(), owner);
              action->setObjectName(QStringLiteral("command-") + QString::fromUtf8(toString(command)));
              QList<QKeySequence> keys{commandKey(command)};
              keys.append(extraKeys);
              action->setShortcuts(keys);
              action->setShortcutContext(context);
              owner->addAction(action);
              connect(action, &QAction::triggered, this, [commands = &model_->commands(), command] {
                  if (commands->canPerform(command)) {
                      commands->perform(command);
                  }
              });
          };
    // The other commands' keys are the menu bar's, Delete among them; Backspace, which a Linux
    // user may reach for as well, trashes the selection too (a focused text field keeps it).
    auto* trash = new QAction(this);
    trash->setObjectName(QStringLiteral("command-deleteMessages"));
    trash->setShortcuts({QKeySequence(Qt::Key_Backspace)});
    trash->setShortcutContext(Qt::WindowShortcut);
    addAction(trash);
    connect(trash, &QAction::triggered, this, [commands = &model_->commands()] {
        if (commands->canPerform(ShortcutAction::deleteMessages)) {
            commands->perform(ShortcutAction::deleteMessages);
        }
    });
    // The arrows step through the list only while it has the focus; elsewhere (the sidebar's
    // tree) they keep their own meaning.
    bind(ShortcutAction::next, {}, listColumn, Qt::WidgetWithChildrenShortcut);
    bind(ShortcutAction::previous, {}, listColumn, Qt::WidgetWithChildrenShortcut);
}

// The column follows the selection first, and the prompt is then chosen by asking the column what
// it shows. updateDetail() relies on this having run before it asks the same question.
void MainWindow::updateContent()
{
    contentColumn_->follow();
    search_->setPlaceholderText(showsAttachments() ? qtTrId("attachments.search.prompt") : qtTrId("search.prompt"));
}

// The attachment library wins over the message selection. Otherwise the number of selected
// messages decides: none or one gives the reader on page 0, and two or more give the
// multi-selection pane on page 1.
void MainWindow::updateDetail()
{
    updateContent();
    if (showsAttachments()) {
        detail_->setCurrentWidget(attachmentDetail_);
        return;
    }
    const std::set<std::int64_t>& selected = model_->list().selectedMessageIds();
    if (selected.size() < 2) {
        detail_->setCurrentIndex(0);
        return;
    }
    // This method also runs on every change of the visible rows. The title and the action rows are
    // refreshed each time, but the save part gets its ids only when the set differs from the last
    // one or the pane was not showing. Marking three selected messages as read therefore renews
    // the buttons' rows without handing the save part the same three ids again.
    const bool newSelection = detail_->currentIndex() != 1 || multiSelected_ != selected;
    multiTitle_->setText(qtTrId("multi.selected ", pluralCount(selected.size())).arg(localeNumber(selected.size())));
    multiActions_->setRows(model_->list().selectedRows());
    if (newSelection) {
        multiSelected_ = selected;
        multiSave_->setMessageIds({selected.begin(), selected.end()});
    }
    detail_->setCurrentIndex(1);
}

// The message buttons need at least one selected message and a column that is not showing
// attachments. Snooze needs the same and is also off in the scheduled list: with one scheduled
// message selected, archive, delete and flag are on and snooze is off.
void MainWindow::updateToolbar()
{
    const bool enabled = !model_->list().selectedMessageIds().empty() && !showsAttachments();
    for (QAction* action : messageActions_) {
        action->setEnabled(enabled);
    }
    // There may be no mailbox selection at all, so it is tested before its kind is read.
    const std::optional<MailboxSelection>& selection = model_->list().selection();
    snooze_->setEnabled(enabled && !(selection && selection->kind() == MailboxSelection::Kind::scheduled));
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // Stored while the window still has its final size and place, before the base class handles
    // the event.
    model_->context().setUserDefault(QString::fromLatin1(geometryKey), saveGeometry());
    QMainWindow::closeEvent(event);
}

void MainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // The monitor learns its window before the filter is installed, since the filter compares key
    // events with that window. Showing the window again repeats both calls; the filter is created
    // only when the monitor's install() says so.
    model_->keyMonitor().setWindow(this);
    GmailKeyFilter::install(model_->keyMonitor());
}

// Compares the requested mode with the sheet on screen. The same mode changes nothing, another
// mode closes the old sheet and opens a new one, and no mode only closes.
void MainWindow::showPalette()
{
    Commands& commands = model_->commands();
    const std::optional<PaletteMode> mode = commands.palette();
    if (palette_ && mode == palette_->mode()) {
        return;
    }
    if (palette_) {
        // Replaced or withdrawn: this sheet no longer speaks for the model.
        CommandPalette* old = palette_;
        // Cleared before close(), because closing emits finished() and the handler below looks at
        // this pointer. If it still named the old sheet, the handler would withdraw the request
        // that has just come in.
        palette_ = nullptr;
        old->close();
    }
    if (!mode) {
        return;
    }
    auto* sheet = new CommandPalette(model_->palette(), commands, *mode, menuBar_->programItems(), this);
    palette_ = sheet;
    // Runs for each sheet that ends. Only the current one resets the model's request, as happens
    // when the user dismisses it; a sheet already replaced just deletes itself. The pointer is
    // cleared before the model is told, so a call back into showPalette() finds no sheet left to
    // close.
    connect(sheet, &QDialog::finished, this, [this, sheet] {
        sheet->deleteLater();
        if (palette_ == sheet) {
            palette_ = nullptr;
            model_->commands().setPalette(std::nullopt);
        }
    });
    // open() returns at once and leaves the sheet modal to this window, so its end is learned from
    // finished().
    sheet->open();
}

void MainWindow::showUpdateNotice(const UpdateFeed::CheckResult& result)
{
    updateNotice_->present(result);
}

}  // namespace corvane
