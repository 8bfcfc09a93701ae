// The main window over a started application model on a seeded database: the sidebar's drops and
// expansion, the folder dialogs and screenshots.
#include "App/AppModel.h"
#include "App/DragPayload.h"
#include "FakeEngine.h"
#include "Folders/FolderStore.h"
#include "Ingestion/Ingestion.h"
#include "Providers/FolderManaging.h"
#include "QtEventLoop.h"
#include "Queue/QueueStore.h"
#include "Storage/MessageStore.h"
#include "Screenshot.h"
#include "StartedModel.h"
#include "Storage/AccountStore.h"
#include "Views/Accounts/ReauthBanner.h"
#include "Views/FolderDialogs.h"
#include "Views/MainWindow.h"
#include "Views/SidebarModel.h"
#include "Views/SidebarView.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include <algorithm>

#include <mutex>
#include <string>
#include <vector>

namespace corvane::testing {
namespace {

namespace fs = std::filesystem;

// Records the folder operations; a name starting with "fail" is refused as a duplicate would be.
class FolderEngine : public FakeEngine, public FolderManaging {
public:
    // The engine is its own folder manager, so the folder commands the model issues end in the
    // same object that the tests hold as `engine`.
    FolderManaging* folderManagement() noexcept override { return this; }

    // The call is recorded before the refusal, so a failed create still shows in folderCalls(). A
    // missing parent is written as "nil"; a given one must already have an id, since the id is
    // dereferenced. The exception is how the refusal reaches the caller.
    void createFolder(const std::string& name, const std::optional<Mailbox>& parent, std::stop_token) override
    {
        record("create " + name + " " + (parent ? std::to_string(*parent->id) : "nil"));
        if (name.starts_with("fail")) {
            throw std::runtime_error("refused");
        }
    }
    void renameFolder(const Mailbox& folder, const std::string& name, std::stop_token) override
    {
        record("rename " + std::to_string(*folder.id) + " " + name);
    }
    void moveFolder(const Mailbox& folder, const std::optional<Mailbox>& parent, std::stop_token) override
    {
        record("move " + std::to_string(*folder.id) + " " + (parent ? std::to_string(*parent->id) : "nil"));
    }
    void deleteFolder(const Mailbox& folder, std::stop_token) override
    {
        record("delete " + std::to_string(*folder.id));
    }

    // Returns a copy taken under the lock, so a test can compare the calls while another thread
    // may still be adding one. Call waitForFolderWork() first to be sure the list is complete.
    std::vector<std::string> folderCalls() const
    {
        const std::lock_guard lock(mutex_);
        return folderCalls_;
    }

private:
    void record(std::string call)
    {
        const std::lock_guard lock(mutex_);
        folderCalls_.push_back(std::move(call));
    }

    // Guards folderCalls_, and is mutable because the const folderCalls() has to lock it too.
    mutable std::mutex mutex_;
    std::vector<std::string> folderCalls_;
};

// Fixture whose model starts in SetUp(), while the window appears only when a test calls
// showWindow(). The helpers that reach through `window`, namely rowOf() and dialogs(), need that
// call first; loaded() and waitForEngine() work on the model alone.
class MainWindowModelTest : public StartedModel {
protected:
    void SetUp() override
    {
        // The expected texts hold English number grouping such as "1,234", so the locale is fixed
        // instead of taken from the machine. It is set before the model starts.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // The address `defaults` map and the engine are members of the fixture, so a test can
        // change or inspect them after the start.
        startModel({.buildEngine =
                        [this](const ProviderEngines::Request& request) {
                            // Each account gets the same engine object, relabelled with the id of
                            // the account it was last built for. Folder calls of several accounts
                            // therefore end in one list.
                            engine->setAccountId(*request.account.id);
                            return engine;
                        },
            .userDefault = defaultsFrom(defaults),
            .dataFolder = "data/Corvane",
            .attachmentCache = "cache"});
    }

    void TearDown() override
    {
        // The window was built on a reference to the model, so it has to go before the base class
        // takes down what it started.
        window.reset();
        StartedModel::TearDown();
    }

    // With server settings, as folder commands need them.
    std::int64_t addAccount(const std::string& email, AccountKind kind, const std::string& color)
    {
        const std::int64_t id = StartedModel::addAccount(email, kind, color);
        // The account is saved first because the configuration refers to it by id. Gmail accounts
        // get the same server settings as IMAP ones here.
        Ingestion(*store).saveServerConfig(ServerConfig{.accountId = id,
            .imapHost = "imap.example.com",
            .imapPort = 993,
            .smtpHost = "smtp.example.com",
            .smtpPort = 465,
            .username = email});
        return id;
    }

    // Named by the path's last part, below the parent.
    std::int64_t addMailbox(std::int64_t accountId, const std::string& path, MailboxRole role = MailboxRole::custom,
        std::optional<std::int64_t> parent = std::nullopt)
    {
        // For "Clients/Acme" the last slash is at 7, so the name starts at 8 and is "Acme".
        // Without a slash the name is the whole path.
        const std::string name = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
        // The remote id is built from the path, so give each mailbox of an account its own path.
        // The id returned is the one assigned by the save, which some tests rely on being
        // sequential.
        Mailbox mailbox(std::nullopt, accountId, "remote-" + path, name, path, role);
        mailbox.parentId = parent;
        return *AccountStore(*store).save(mailbox).id;
    }

    std::int64_t addMessage(std::int64_t accountId, std::int64_t mailboxId, const std::string& subject)
    {
        return StartedModel::addMessage(accountId, mailboxId, [&](Message& message) { message.subject = subject; });
    }

    // settle() runs before the window is handed back, because the tests go on at once to look up
    // sidebar rows and loaded folders. A second call would replace the previous window.
    MainWindow& showWindow()
    {
        window = std::make_unique<MainWindow>(*model);
        window->show();
        settle();
        return *window;
    }

    // Searches depth first from `parent`, the whole tree by default, and returns the first folder
    // row with this mailbox. An invalid index means there is none. Look the row up again after the
    // sidebar changes instead of keeping the index.
    QModelIndex rowOf(std::int64_t mailboxId, const QModelIndex& parent = {}) const
    {
        SidebarModel* rows = window->sidebar()->rows();
        for (int row = 0; row < rows->rowCount(parent); ++row) {
            const QModelIndex index = rows->index(row, 0, parent);
            const SidebarItem* item = rows->item(index);
            if (item && item->kind == SidebarItem::Kind::folder && item->mailbox && item->mailbox->id == mailboxId) {
                return index;
            }
            // Rows that don't match are searched too, whatever their kind, since a folder can sit
            // below an account or another folder.
            if (const QModelIndex found = rowOf(mailboxId, index); found.isValid()) {
                return found;
            }
        }
        return {};
    }

    // The mail service builds engines in the background; folder commands wait for one.
    void waitForEngine(std::int64_t account)
    {
        // A fatal assertion leaves only this helper, not the test that called it: on a timeout the
        // failure is recorded and the test runs on.
        ASSERT_TRUE(processEventsUntil([&] { return model->folders().managesFolders(account); }));
    }

    // Reads the folder from the model's sidebar state and not from the store, so a folder just
    // added is found only once the sidebar has loaded it; call settle() or showWindow() in
    // between. A missing id records a failure and gives an empty Mailbox, as an ASSERT can't be
    // used in a function that returns a value.
    Mailbox loaded(std::int64_t id) const
    {
        for (const AccountTree& tree : model->sidebar().accountTrees()) {
            for (const Mailbox& mailbox : tree.mailboxes) {
                if (mailbox.id == id) {
                    return mailbox;
                }
            }
        }
        ADD_FAILURE() << "no mailbox " << id;
        return {};
    }

    // Looked up on each call and dereferenced, so the window must exist.
    FolderDialogs& dialogs() const { return *window->findChild<FolderDialogs*>(); }

    // The settings the model reads. One test writes here long after the start and expects the next
    // delete request to follow the new value.
    std::map<QString, QVariant> defaults;
    // Shared with the model through buildEngine; the fixture keeps its own reference so that the
    // recorded calls can be read at any time.
    std::shared_ptr<FolderEngine> engine = std::make_shared<FolderEngine>();
    std::unique_ptr<MainWindow> window;
};

TEST_F(MainWindowModelTest, FolderDroppedOnAValidParentMovesOnce)
{
    const std::int64_t account = addAccount("a@example.com", AccountKind::imap, "teal");
    // The five fillers take ids 1 to 5, so "Projects" gets 6 and "Old" gets 7. The drag text below
    // names folder 7 literally, which is why the id of "Old" is asserted.
    for (int id = 1; id <= 5; ++id) {
        addMailbox(account, "Spare " + std::to_string(id));
    }
    const std::int64_t projects = addMailbox(account, "Projects");
    ASSERT_EQ(addMailbox(account, "Old"), 7);
    showWindow();
    waitForEngine(account);

    const QModelIndex target = rowOf(projects);
    ASSERT_TRUE(target.isValid());
    QMimeData data;
    data.setText(QStringLiteral("corvane-folder:7"));
    SidebarModel* rows = window->sidebar()->rows();
    // Row -1 with a valid parent index means a drop on that row itself, not between its children.
    ASSERT_TRUE(rows->canDropMimeData(&data, Qt::MoveAction, -1, 0, target));
    EXPECT_TRUE(rows->dropMimeData(&data, Qt::MoveAction, -1, 0, target));
    model->folders().waitForFolderWork();
    // With the ids above this is the single call "move 7 6".
    EXPECT_EQ(engine->folderCalls(), (std::vector<std::string>{"move 7 " + std::to_string(projects)}));

    // A folder is no parent of itself.
    const QModelIndex itself = rowOf(7);
    // The result of the drop is left open; what counts is that no second call reaches the engine.
    // Waiting for the folder work first makes sure a late call would be counted.
    rows->dropMimeData(&data, Qt::MoveAction, -1, 0, itself);
    model->folders().waitForFolderWork();
    EXPECT_EQ(engine->folderCalls().size(), 1u);
}

TEST_F(MainWindowModelTest, MessagesDraggedOntoAFolderMoveThere)
{
    const std::int64_t account = addAccount("a@example.com", AccountKind::imap, "teal");
    const std::int64_t inbox = addMailbox(account, "INBOX", MailboxRole::inbox);
    const std::int64_t projects = addMailbox(account, "Projects");
    const std::int64_t message = addMessage(account, inbox, "Plans");
    showWindow();
    // The list loads its selection asynchronously, so the drag starts only once the message has a
    // row there.
    model->list().setSelection(MailboxSelection::mailbox(inbox));
    ASSERT_TRUE(processEventsUntil([&] {
        settle();
        return !model->list().rows({message}).empty();
    }));

    // What the message list's drag carries, delivered to the sidebar as the desktop delivers a
    // drag: enter and move over the folder's row, then the drop, each time at a new point of it.
    QTreeView* tree = window->sidebar()->tree();
    // The rectangle is in viewport coordinates, so the events below go to the viewport and not to
    // the tree. A row that isn't laid out, or an invalid index, gives an invalid rectangle and
    // ends the test here.
    const QRect row = tree->visualRect(rowOf(projects));
    ASSERT_TRUE(row.isValid());
    // The drag events keep only a raw pointer to this data, so it has to outlive all of them.
    const std::unique_ptr<QMimeData> data = DragPayload::mimeData(DragPayload::messages({message}));
    // Copying is offered as well, so the check for MoveAction below shows that the sidebar picks
    // the move itself.
    const Qt::DropActions offered = Qt::MoveAction | Qt::CopyAction;
    // The row's edges too: a drop there is still a drop on the row.
    for (const QPoint point : {row.center(), QPoint(row.center().x(), row.top())}) {
        SCOPED_TRACE(point.y() - row.top());
        QDragEnterEvent enter(point, offered, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(tree->viewport(), &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDragMoveEvent move(point, offered, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(tree->viewport(), &move);
        ASSERT_TRUE(move.isAccepted());
        EXPECT_EQ(move.dropAction(), Qt::MoveAction);
        // Ends this round's drag, so the next point starts with an enter of its own.
        QDragLeaveEvent leave;
        QApplication::sendEvent(tree->viewport(), &leave);
    }
    const QPoint point = row.center() + QPoint(0, 1);
    // The last round ended with a leave, so the real drop needs a new enter and move before it.
    QDragEnterEvent enter(point, offered, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree->viewport(), &enter);
    QDragMoveEvent move(point, offered, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree->viewport(), &move);
    QDropEvent drop(QPointF(point), offered, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree->viewport(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    // Reads the message's mailboxes from the database, so the check passes only when the move has
    // been stored, not when just the list has changed.
    const auto mailboxes = [&] {
        return store->database()->reader().read([&](Connection& db) { return MessageStore::mailboxIds(db, message); });
    };
    // The set must be exactly the target folder: had the message been copied, the inbox would
    // still be in it.
    EXPECT_TRUE(processEventsUntil([&] { return mailboxes() == std::set<std::int64_t>{projects}; }));

}

TEST_F(MainWindowModelTest, AFolderMayMoveUnderAnyFolderButItselfItsOwnSubfoldersAndItsParent)
{
    const std::int64_t imap = addAccount("a@example.com", AccountKind::imap, "teal");
    const std::int64_t gmail = addAccount("g@example.com", AccountKind::gmail, "indigo");
    const std::int64_t inbox = addMailbox(imap, "INBOX", MailboxRole::inbox);
    const std::int64_t clients = addMailbox(imap, "Clients");
    const std::int64_t acme = addMailbox(imap, "Clients/Acme", MailboxRole::custom, clients);
    addMailbox(imap, "Clients/Acme/Invoices", MailboxRole::custom, acme);
    const std::int64_t archive = addMailbox(imap, "Archive");
    const std::int64_t label = addMailbox(gmail, "Label");
    addMailbox(gmail, "Sent", MailboxRole::sent);
    const std::int64_t gmailLabel = addMailbox(gmail, "Other");
    // There is no window in this test; the folders only have to reach the model's sidebar state,
    // where loaded() looks for them.
    settle();

    const auto ids = [](const std::vector<Mailbox>& mailboxes) {
        std::vector<std::int64_t> result;
        for (const Mailbox& mailbox : mailboxes) {
            result.push_back(*mailbox.id);
        }
        // Sorting makes the comparison independent of the order in which parents are offered. The
        // expected lists are ascending because the folders were saved in that order.
        std::sort(result.begin(), result.end());
        return result;
    };
    // Another account's folders are never offered; on Gmail only labels take sublabels.
    EXPECT_EQ(ids(model->folders().folderParents(loaded(acme))), (std::vector<std::int64_t>{inbox, archive}));
    EXPECT_EQ(ids(model->folders().folderParents(loaded(gmailLabel))), (std::vector<std::int64_t>{label}));
}

TEST_F(MainWindowModelTest, CollapsedFolderStaysCollapsedWhenTheSidebarChanges)
{
    const std::int64_t account = addAccount("a@example.com", AccountKind::imap, "teal");
    const std::int64_t projects = addMailbox(account, "Projects");
    const std::int64_t year = addMailbox(account, "Projects/2024", MailboxRole::custom, projects);
    showWindow();
    QTreeView* tree = window->sidebar()->tree();
    const QModelIndex index = rowOf(projects);
    ASSERT_TRUE(index.isValid());
    // Folders start expanded, so the collapse below is a real change and not the initial state.
    ASSERT_TRUE(tree->isExpanded(index));
    tree->collapse(index);

    // The spy is set up before the writes, so the signal they cause can't be missed.
    QSignalSpy trees(&model->sidebar(), &SidebarState::accountTreesChanged);
    // Two kinds of change at once: a message in the subfolder of the collapsed row, and a new
    // folder beside it.
    addMessage(account, year, "New in 2024");
    addMailbox(account, "Receipts");
    ASSERT_TRUE(processEventsUntil([&] { return trees.count() > 0; }));
    settle();
    // The sidebar may have rebuilt its rows, so the index from before the change is not used
    // again.
    const QModelIndex after = rowOf(projects);
    ASSERT_TRUE(after.isValid());
    EXPECT_FALSE(tree->isExpanded(after));
    // rowOf() walks the model and not the view, so the subfolder is still found although its
    // parent is collapsed.
    EXPECT_TRUE(rowOf(year).isValid());
}

TEST_F(MainWindowModelTest, NewFolderShortcutOpensTheNameSheet)
{
    const std::int64_t account = addAccount("a@example.com", AccountKind::gmail, "teal");
    showWindow();
    waitForEngine(account);
    // Shortcuts go to the active window, so the key press below would do nothing in a window that
    // isn't active yet.
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    // The shortcut creates in the shown account, known once the sidebar has loaded.
    ASSERT_TRUE(processEventsUntil([&] { return model->folders().folderAccountId() == account; }));
    // The menu hears of the engine through a queued signal, which may still be on its way.
    auto* newFolder = window->findChild<QAction*>(QStringLiteral("folders.new"));
    ASSERT_NE(newFolder, nullptr);
    // A disabled action ignores its shortcut, so the key is pressed only once the action is
    // enabled.
    ASSERT_TRUE(processEventsUntil([&] { return newFolder->isEnabled(); }));
    QTest::keyClick(window.get(), Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    processPendingEvents();
    FolderNameSheet* sheet = dialogs().nameSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    // std::get throws if the sheet is of another kind, so this also checks that the shortcut asks
    // for a create and not a rename.
    EXPECT_EQ(std::get<FolderSheet::Create>(sheet->sheet().kind).accountId, account);
    EXPECT_EQ(sheet->findChild<QLabel*>(QStringLiteral("inAccount"))->text(), QStringLiteral("In a@example.com"));
    // The note on labels belongs to Gmail accounts; the IMAP sheet in the next test is expected to
    // have none.
    EXPECT_NE(sheet->findChild<QLabel*>(QStringLiteral("gmailLabels")), nullptr);
}

TEST_F(MainWindowModelTest, NameSheetValidatesAndHandsTheNameOnAsTyped)
{
    const std::int64_t account = addAccount("a@example.com", AccountKind::imap, "teal");
    showWindow();
    // Sets the sheet in the model's state directly, without menu or shortcut. The window has to
    // follow at once: no events are processed before the sheet is looked up.
    model->folders().setFolderSheet(FolderSheet{.kind = FolderSheet::Create{account, std::nullopt}});
    FolderNameSheet* sheet = dialogs().nameSheet();
    ASSERT_NE(sheet, nullptr);
    auto* name = sheet->findChild<QLineEdit*>(QStringLiteral("name"));
    auto* validation = sheet->findChild<QLabel*>(QStringLiteral("validation"));
    auto* save = sheet->findChild<QPushButton*>(QStringLiteral("save"));
    EXPECT_EQ(save->text(), QStringLiteral("Create"));
    EXPECT_EQ(sheet->findChild<QLabel*>(QStringLiteral("gmailLabels")), nullptr);

    // An unusable name isn't always worth a warning: the empty field only disables the button.
    // Blanks alone and a slash do warn, 100 characters are still accepted, and 101 are not.
    struct Case {
        QString text;
        bool valid;
        bool warns;
    };
    const Case cases[] = {
        {QString(), false, false},
        {QStringLiteral("   "), false, true},
        {QStringLiteral("a/b"), false, true},
        {QString(100, QLatin1Char('x')), true, false},
        {QString(101, QLatin1Char('x')), false, true},
        {QStringLiteral("  Receipts "), true, false},
    };
    for (const Case& testCase : cases) {
        name->setText(testCase.text);
        EXPECT_EQ(save->isEnabled(), testCase.valid) << testCase.text.toStdString();
        // isVisibleTo() asks whether the label would show along with the sheet, so the answer
        // doesn't depend on the sheet being on screen.
        EXPECT_EQ(validation->isVisibleTo(sheet), testCase.warns) << testCase.text.toStdString();
    }
    // The warning wraps within the sheet's width: none of it is cut off.
    sheet->layout()->activate();
    EXPECT_LE(validation->minimumSizeHint().width(), validation->width());
    // The rectangle has the label's width but no height, so the result shows how tall the wrapped
    // text becomes at that width.
    const QRect needed = validation->fontMetrics().boundingRect(
        QRect(0, 0, validation->width(), 0), Qt::TextWordWrap, validation->text());
    EXPECT_LE(needed.height(), validation->height());
    // The Return key must not get round the disabled button: the sheet stays open and nothing
    // reaches the engine, even after the folder work has finished.
    name->setText(QStringLiteral("   "));
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_TRUE(sheet->isVisible());
    model->folders().waitForFolderWork();
    EXPECT_TRUE(engine->folderCalls().empty());

    name->setText(QStringLiteral("  Receipts "));
    QTest::keyClick(name, Qt::Key_Return);
    processPendingEvents();
    EXPECT_EQ(model->folders().folderSheet(), std::nullopt);
    EXPECT_EQ(dialogs().nameSheet(), nullptr);
    model->folders().waitForFolderWork();
    // The blanks around the name are kept. "create " plus the two leading blanks makes three, and
    // the trailing blank plus the separator makes two before "nil".
    EXPECT_EQ(engine->folderCalls(), (std::vector<std::string>{"create   Receipts  nil"}));
}

TEST_F(MainWindowModelTest, RenameSheetStartsWithTheNameAndAFailedCreateShowsTheAlert)
{
    const std::int64_t account = addAccount("a@example.com", AccountKind::imap, "teal");
    const std::int64_t projects = addMailbox(account, "Projects");
    showWindow();
    const Mailbox mailbox = loaded(projects);
    model->folders().setFolderSheet(FolderSheet{.kind = FolderSheet::Rename{mailbox}});
    FolderNameSheet* sheet = dialogs().nameSheet();
    ASSERT_NE(sheet, nullptr);
    auto* name = sheet->findChild<QLineEdit*>(QStringLiteral("name"));
    EXPECT_EQ(name->text(), QStringLiteral("Projects"));
    EXPECT_EQ(sheet->findChild<QLabel*>(QStringLiteral("title"))->text(), QStringLiteral("Rename “Projects”"));
    EXPECT_TRUE(sheet->findChild<QPushButton*>(QStringLiteral("save"))->isEnabled());

    // A new request replaces the open sheet.
    model->folders().setFolderSheet(FolderSheet{.kind = FolderSheet::Create{account, mailbox}});
    // The old pointer is only compared, never followed, since the sheet behind it may be gone.
    ASSERT_NE(dialogs().nameSheet(), sheet);
    sheet = dialogs().nameSheet();
    EXPECT_EQ(sheet->findChild<QLabel*>(QStringLiteral("parentPath"))->text(), QStringLiteral("Projects"));
    // The sheet accepts this name, but FolderEngine refuses it because it starts with "fail". So
    // the error comes after the sheet has closed, and shows in an alert.
    sheet->findChild<QLineEdit*>(QStringLiteral("name"))->setText(QStringLiteral("fail here"));
    sheet->findChild<QPushButton*>(QStringLiteral("save"))->click();
    model->folders().waitForFolderWork();
    // The failure reaches the window through the event loop, so finishing the folder work alone
    // isn't enough.
    ASSERT_TRUE(processEventsUntil([&] { return dialogs().errorAlert() != nullptr; }));
    EXPECT_EQ(model->folders().folderSheet(), std::nullopt);
    QMessageBox* alert = dialogs().errorAlert();
    EXPECT_EQ(alert->informativeText(), *model->folders().folderError());
    alert->findChild<QPushButton*>(QStringLiteral("ok"))->click();
    processPendingEvents();
    // Confirming the alert also clears the error in the model, not just the dialog.
    EXPECT_EQ(model->folders().folderError(), std::nullopt);
}

TEST_F(MainWindowModelTest, DeleteConfirmationTextsAndCancel)
{
    // The texts come from static functions, so this mailbox with made-up ids is never stored and
    // no window is needed yet.
    Mailbox folderBox(1, 1, "r", "Projects", "Projects", MailboxRole::custom);
    EXPECT_EQ(FolderDialogs::deleteTitle({.mailbox = folderBox}), QStringLiteral("Delete the folder “Projects”?"));
    // The count is inserted with grouping, 1234 as "1,234". Without subfolders a different text is
    // used.
    EXPECT_EQ(FolderDialogs::message({.mailbox = folderBox, .messages = 1234, .subfolders = 3}),
        qtTrId("folders.delete.messageSub ").arg(QStringLiteral("1,234"), QStringLiteral("3")));
    EXPECT_EQ(FolderDialogs::message({.mailbox = folderBox, .messages = 1234}),
        qtTrId("folders.delete.message ", 1234).arg(QStringLiteral("1,234")));
    // The label texts leave out the message count, although 5 messages are given.
    EXPECT_EQ(FolderDialogs::message({.mailbox = folderBox, .messages = 5, .isLabel = true}),
        qtTrId("folders.deleteLabel.message"));
    // The 2 is passed twice: as a number that picks the plural form, and as the text put into it.
    EXPECT_EQ(FolderDialogs::message({.mailbox = folderBox, .messages = 5, .subfolders = 2, .isLabel = true}),
        qtTrId("folders.deleteLabel.messageSub ", 2).arg(QStringLiteral("2")));

    const std::int64_t account = addAccount("a@example.com", AccountKind::imap, "teal");
    const std::int64_t projects = addMailbox(account, "Projects");
    // This message makes the folder non-empty, so the request below asks first; the next test
    // covers empty folders.
    addMessage(account, projects, "Kept");
    showWindow();
    waitForEngine(account);
    const Mailbox mailbox = loaded(projects);
    // Cancel comes first because the folder must still be there for the second round. The engine's
    // list covers the whole test, so it is empty after the first round and holds one delete after
    // the second.
    for (const bool confirm : {false, true}) {
        model->folders().requestDeleteFolder(mailbox);
        model->folders().waitForFolderWork();
        ASSERT_TRUE(processEventsUntil([&] { return dialogs().deleteConfirmation() != nullptr; }));
        QMessageBox* box = dialogs().deleteConfirmation();
        EXPECT_EQ(box->text(), QStringLiteral("Delete the folder “Projects”?"));
        EXPECT_EQ(box->windowTitle(), QGuiApplication::applicationDisplayName());
        EXPECT_EQ(box->informativeText(), QStringLiteral("The folder and its 1 message will be deleted on the server."));
        box->findChild<QPushButton*>(QString::fromLatin1(confirm ? "confirm" : "cancel"))->click();
        processPendingEvents();
        EXPECT_EQ(model->folders().pendingFolderDeletion(), std::nullopt);
        model->folders().waitForFolderWork();
        EXPECT_EQ(engine->folderCalls(),
            confirm ? std::vector<std::string>{"delete " + std::to_string(projects)} : std::vector<std::string>{});
        // The old box has to be gone, or the next round could find it and click its button.
        ASSERT_TRUE(processEventsUntil([&] { return dialogs().deleteConfirmation() == nullptr; }));
    }
}

TEST_F(MainWindowModelTest, AnEmptyFolderIsDeletedAtOnceUnlessTheSettingSaysAsk)
{
    const std::int64_t account = addAccount("a@example.com", AccountKind::imap, "teal");
    showWindow();
    waitForEngine(account);
    // As the settings pane reads it: a stored "1" shows the switch off, so nothing asks.
    const std::vector<std::pair<QVariant, bool>> cases{
        {QVariant(), false}, {QVariant(true), true}, {QVariant(QStringLiteral("true")), true},
        {QVariant(QStringLiteral("1")), false}, {QVariant(false), false}};
    for (std::size_t index = 0; index < cases.size(); ++index) {
        const auto& [stored, asks] = cases[index];
        SCOPED_TRACE(stored.toString().toStdString());
        // Written while the model runs, so the setting must be read at each request. An empty
        // QVariant is the case where nothing was ever stored.
        defaults["confirmEmptyFolderDelete"] = stored;
        // Each case gets a folder of its own, since the previous one may already have been
        // deleted.
        const std::int64_t empty = addMailbox(account, "Empty " + std::to_string(index));
        settle();
        const std::size_t callsBefore = engine->folderCalls().size();
        model->folders().requestDeleteFolder(loaded(empty));
        // Waits twice with event processing between: the first work may hand its result back
        // through the event loop, and that result may start the delete itself.
        model->folders().waitForFolderWork();
        processPendingEvents();
        model->folders().waitForFolderWork();
        EXPECT_EQ(model->folders().pendingFolderDeletion().has_value(), asks);
        // A request that asks adds no call yet; the others add exactly one.
        EXPECT_EQ(engine->folderCalls().size(), callsBefore + (asks ? 0 : 1));
        // Cancelling closes the question, so the next case doesn't start with a deletion still
        // pending.
        if (QMessageBox* box = dialogs().deleteConfirmation()) {
            box->findChild<QPushButton*>(QStringLiteral("cancel"))->click();
            processPendingEvents();
        }
    }
}

TEST_F(MainWindowModelTest, Screenshots)
{
    // The first picture is taken before any account exists, to show the empty window.
    showWindow();
    saveShot(*window, "main-window-no-accounts");

    const std::int64_t work = addAccount("anna@work.example", AccountKind::imap, "indigo");
    const std::int64_t inbox = addMailbox(work, "INBOX", MailboxRole::inbox);
    addMailbox(work, "Sent", MailboxRole::sent);
    const std::int64_t clients = addMailbox(work, "Clients");
    const std::int64_t acme = addMailbox(work, "Clients/Acme", MailboxRole::custom, clients);
    addMailbox(work, "Clients/Acme/Invoices", MailboxRole::custom, acme);
    const std::int64_t home = addAccount("anna@home.example", AccountKind::gmail, "orange");
    addMailbox(home, "INBOX", MailboxRole::inbox);
    const std::int64_t travel = addMailbox(home, "Travel");
    for (int index = 0; index < 3; ++index) {
        addMessage(work, inbox, "Unread " + std::to_string(index));
    }
    FolderStore(*store).setFavorite(acme, true);
    FolderStore(*store).setFavorite(travel, true);
    // This message is queued for sending and the action is then failed, so the work account has a
    // failed send in the picture.
    const std::int64_t sent = addMessage(work, inbox, "Report");
    MIME::OutgoingMessage outgoing{.from = {.address = "anna@work.example"},
        .to = {{.address = "bob@example.org"}},
        .subject = "Report",
        .body = "See attached.",
        .date = clock->now(),
        .messageId = "<report@work.example>"};
    // The id of the queued action is needed to fail it, so the test stops if nothing was queued.
    const std::optional<std::int64_t> queued = QueueStore(*store).enqueue(MailAction::send(outgoing), work, sent);
    ASSERT_TRUE(queued);
    QueueStore(*store).failAction(*queued, "550 mailbox unavailable");
    Ingestion(*store).setProblem(AccountProblem::reauthRequired, home);
    settle();
    ASSERT_TRUE(processEventsUntil([&] { return model->sidebar().accountTrees().size() == 2; }));
    settle();
    saveShot(*window, "main-window-two-accounts");
    // The header of the account that needs signing in again draws its one mark; the other none.
    std::vector<qsizetype> marks;
    // A std::function, because the lambda calls itself by name to go down the tree. Headers are
    // collected from top to bottom.
    const std::function<void(const QModelIndex&)> collect = [&](const QModelIndex& parent) {
        SidebarModel* rows = window->sidebar()->rows();
        for (int row = 0; row < rows->rowCount(parent); ++row) {
            const QModelIndex index = rows->index(row, 0, parent);
            if (rows->item(index)->kind == SidebarItem::Kind::accountHeader) {
                marks.push_back(index.data(SidebarModel::MarksRole).toList().size());
            }
            collect(index);
        }
    };
    collect({});
    // The work account comes first, without a mark in spite of its failed send; the home account
    // follows with one mark for the sign-in.
    EXPECT_EQ(marks, (std::vector<qsizetype>{0, 1}));

    // The other repair button: the password window of the IMAP account.
    Ingestion(*store).setProblem(AccountProblem::passwordRejected, work);
    // Two banners are expected: the one for signing in again from before, and the new one for the
    // rejected password.
    ASSERT_TRUE(processEventsUntil([&] {
        settle();
        return window->findChildren<ReauthBanner*>().size() == 2;
    }));
    saveShot(*window, "main-window-password-rejected");
}

}  // namespace
}  // namespace corvane::testing
