#include "Views/MainWindow.h"

#include "Views/DatabaseErrorView.h"
#include "Views/UpdateNoticeBar.h"

#include "App/AppModel.h"
#include "App/DatabaseFailure.h"
#include "Providers/FolderManaging.h"
#include "Views/FolderDialogs.h"
#include "Views/Icons.h"
#include "Views/MessageListView.h"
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

MainWindow::MainWindow(AppModel& model, QWidget* parent)
    : QMainWindow(parent)
    , model_(&model)
    , updateNotice_(new UpdateNoticeBar(this))
    , pages_(new QStackedWidget(this))
{
    Icons::ensureTheme();
    resize(defaultSize);
    auto* frame = new QWidget(this);
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(QMargins());
    column->setSpacing(0);

    auto* loading = new QWidget(pages_);
    loading->setObjectName(QStringLiteral("loading"));
    auto* loadingColumn = new QVBoxLayout(loading);
    loadingColumn->addStretch(1);
    auto* progress = new QProgressBar(loading);
    progress->setRange(0, 0);
    progress->setMaximumWidth(240);
    loadingColumn->addWidget(progress, 0, Qt::AlignHCenter);
    loadingColumn->addWidget(new QLabel(qtTrId("state.loading"), loading), 0, Qt::AlignHCenter);
    loadingColumn->addStretch(1);
    pages_->addWidget(loading);
    pages_->addWidget(workingWindow());

    column->addWidget(pages_, 1);
    column->addWidget(updateNotice_);
    setCentralWidget(frame);

    new FolderDialogs(model, this);
    auto* newFolder = new QAction(qtTrId("folders.new"), this);
    newFolder->setObjectName(QStringLiteral("newFolder"));
    newFolder->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N));
    newFolder->setShortcutContext(Qt::WindowShortcut);
    addAction(newFolder);
    connect(newFolder, &QAction::triggered, this, &MainWindow::newFolder);

    connect(&model, &AppModel::stateChanged, this, &MainWindow::showState);
    connect(&model, &AppModel::selectedMessageIdsChanged, this, &MainWindow::updateToolbar);
    connect(&model, &AppModel::selectionChanged, this, &MainWindow::updateToolbar);
    connect(&model, &AppModel::contactShowsAttachmentsChanged, this, &MainWindow::updateToolbar);
    showState();
    updateToolbar();
}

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
    const auto addAction = [this](const QString& text, const char* symbol, const char* name) {
        QAction* action = toolbar_->addAction(Icons::icon(QString::fromLatin1(symbol)), text);
        action->setObjectName(QString::fromLatin1(name));
        action->setToolTip(text);
        return action;
    };
    QAction* archive = addAction(qtTrId("actions.archive"), "archivebox", "archive");
    QAction* trash = addAction(qtTrId("actions.delete"), "trash", "delete");
    QAction* flag = addAction(qtTrId("shortcuts.toggleFlag"), "flag", "toggleFlag");
    QAction* snooze = addAction(qtTrId("snooze.menu"), "clock", "snooze");
    messageActions_ = {archive, trash, flag, snooze};
    QAction* newMessage = addAction(qtTrId("toolbar.newMessage"), "square.and.pencil", "newMessage");
    newMessage->setEnabled(true);
    const auto perform = [this](bool toTrash) {
        MailService* mail = model_->mail();
        if (!mail) {
            return;
        }
        const std::optional<MailboxSelection>& selection = model_->selection();
        const std::optional<std::int64_t> from = selection ? selection->mailboxId() : std::nullopt;
        for (const std::int64_t id : model_->selectedMessageIds()) {
            mail->perform(toTrash ? MailAction::trash(from) : MailAction::archive(from), id);
        }
    };
    connect(archive, &QAction::triggered, this, [perform] { perform(false); });
    connect(trash, &QAction::triggered, this, [perform] { perform(true); });
    auto* search = new QLineEdit(toolbar_);
    search->setObjectName(QStringLiteral("search"));
    search->setClearButtonEnabled(true);
    search->addAction(Icons::icon(QStringLiteral("magnifyingglass")), QLineEdit::LeadingPosition);
    search->setMaximumWidth(320);
    auto* spacer = new QWidget(toolbar_);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolbar_->addWidget(spacer);
    toolbar_->addWidget(search);
    connect(search, &QLineEdit::textChanged, model_, &AppModel::setSearchText);
    connect(model_, &AppModel::searchTextChanged, search, [this, search] {
        if (search->text() != model_->searchText()) {
            search->setText(model_->searchText());
        }
    });
    connect(model_, &AppModel::focusSearchChanged, search, [this, search] {
        if (model_->focusSearch()) {
            search->setFocus();
            model_->setFocusSearch(false);
        }
    });
    column->addWidget(toolbar_);

    auto* splitter = new QSplitter(Qt::Horizontal, working);
    splitter->setObjectName(QStringLiteral("columns"));
    splitter->setChildrenCollapsible(false);
    sidebar_ = new SidebarView(*model_, splitter);
    sidebar_->setMinimumWidth(sidebarWidths[0]);
    sidebar_->setMaximumWidth(sidebarWidths[2]);
    // The attachment library and the scheduled list take the content column once they exist;
    // until then the message list shows for every selection. The reader takes the detail column.
    auto* content = new MessageListView(*model_, splitter);
    connect(content, &MessageListView::titleChanged, this, &QWidget::setWindowTitle);
    setWindowTitle(content->title());
    content->setMinimumWidth(contentWidths[0]);
    content->setMaximumWidth(contentWidths[2]);
    auto* detail = new QLabel(splitter);
    detail->setObjectName(QStringLiteral("detailColumn"));
    splitter->addWidget(sidebar_);
    splitter->addWidget(content);
    splitter->addWidget(detail);
    splitter->setStretchFactor(2, 1);
    splitter->setSizes({sidebarWidths[1], contentWidths[1], defaultSize.width() - sidebarWidths[1] - contentWidths[1]});

    // Transient banners stack at the bottom, 8 points apart.
    auto* banners = new QWidget(working);
    banners->setObjectName(QStringLiteral("banners"));
    auto* bannerColumn = new QVBoxLayout(banners);
    bannerColumn->setSpacing(8);
    bannerColumn->setContentsMargins(QMargins());
    column->addWidget(splitter, 1);
    column->addWidget(banners);
    return working;
}

void MainWindow::showState()
{
    const AppModel::State& state = model_->state();
    switch (state.kind()) {
    case AppModel::State::Kind::loading:
        pages_->setCurrentIndex(0);
        return;
    case AppModel::State::Kind::ready:
        pages_->setCurrentIndex(1);
        return;
    case AppModel::State::Kind::failed: {
        DatabaseFailure failure = state.databaseError()
            ? DatabaseFailure::from(std::make_exception_ptr(*state.databaseError()))
            : DatabaseFailure{};
        failure.details = state.detail().toStdString();
        delete errorPage_;
        auto* errorView = new DatabaseErrorView(failure, pages_);
        errorPage_ = errorView;
        connect(errorView, &DatabaseErrorView::quitRequested, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        pages_->addWidget(errorView);
        pages_->setCurrentWidget(errorView);
        return;
    }
    }
}

void MainWindow::updateToolbar()
{
    const std::optional<MailboxSelection>& selection = model_->selection();
    const bool showsAttachments = selection && selection->kind() == MailboxSelection::Kind::contact
        ? model_->contactShowsAttachments()
        : selection && selection->kind() == MailboxSelection::Kind::attachments;
    const bool enabled = !model_->selectedMessageIds().empty() && !showsAttachments;
    for (QAction* action : messageActions_) {
        action->setEnabled(enabled);
    }
    messageActions_.back()->setEnabled(
        enabled && !(selection && selection->kind() == MailboxSelection::Kind::scheduled));
}

void MainWindow::newFolder()
{
    const std::optional<std::int64_t> accountId = model_->folderAccountId();
    MailService* mail = model_->mail();
    if (!accountId || !mail || !dynamic_cast<FolderManaging*>(mail->engine(*accountId).get())) {
        return;
    }
    model_->setFolderSheet(FolderSheet{.kind = FolderSheet::Create{*accountId, std::nullopt}});
}

void MainWindow::showUpdateNotice(const UpdateFeed::CheckResult& result)
{
    updateNotice_->present(result);
}

}  // namespace corvane
