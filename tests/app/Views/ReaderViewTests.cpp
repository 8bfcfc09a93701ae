// The reader in the main window's detail column over a started model, offscreen: the empty state,
// the header's rows, the toolbar's items for the message's state and the body's plain-text case.
#include "App/AppModel.h"
#include "QtEventLoop.h"
#include "Queue/QueueStore.h"
#include "Screenshot.h"
#include "StartedModel.h"
#include "Storage/MessageStore.h"
#include "Views/MainWindow.h"
#include "Views/Reader/AutomationBanners.h"
#include "Views/Reader/BodyRegion.h"
#include "Views/Reader/ReaderToolbar.h"
#include "Views/Reader/ReaderView.h"
#include "Views/Reader/SecureMailWebView.h"
#include "Views/WrappingText.h"
#include "WebPageInput.h"

#include <QAction>
#include <QBoxLayout>
#include <QApplication>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace corvane::testing {
namespace {

// Runs a shown main window over a started model and checks what its reader displays. A test stores
// a message with its bodies in the blob store, then select() makes it the chosen one and waits
// until the reader session has its detail, its rendering and its body text. The widgets follow the
// session on later turns of the event loop, so most checks poll with processEventsUntil instead of
// reading once. The window is built on the model, so it is created after the model starts and
// destroyed before the model is torn down. The toolbar's print menu is tested apart, on a bare
// ReaderToolbar.
class ReaderViewTest : public StartedModel {
protected:
    // The account and its mailboxes are stored and settled before the window is built, so the
    // window starts over a model that already has them. The last event pass lets the first layout
    // happen before a test reads labels.
    void SetUp() override
    {
        startModel();
        account = addAccount("me@example.org");
        inbox = addMailbox(account, "INBOX", MailboxRole::inbox);
        addMailbox(account, "Projects");
        settle();
        window = std::make_unique<MainWindow>(*model);
        window->show();
        processPendingEvents();
    }

    void TearDown() override
    {
        // The window was constructed with a reference to *model, so it has to go before the base
        // class tears its state down.
        window.reset();
        StartedModel::TearDown();
    }

    // Looks the view up afresh on each call, so no pointer is kept between steps. The result is
    // dereferenced at once, which needs a window that holds a reader.
    ReaderView& reader() { return *window->findChild<ReaderView*>(); }

    // Shows and selects one message, then blocks until the reader has something to draw. A failed
    // wait returns from this helper alone: gtest records the fatal failure, but the calling test
    // goes on with its next line.
    void select(std::int64_t id)
    {
        show({id});
        model->list().setSelectedMessageId(id);
        // settle() runs in each round because the three results need not arrive together. Stopping
        // at detail() alone would let a test look at the body before its text is there.
        ASSERT_TRUE(processEventsUntil([&] {
            settle();
            const ReaderSession& session = model->readerSession();
            return session.detail() && session.rendered() && session.bodyText();
        }));
        // The session is ready here, but the widgets may still have events waiting. Rows that take
        // longer are waited for in the tests themselves.
        processPendingEvents();
    }

    // The texts of the labels and of the header's lines.
    QStringList visibleLabels()
    {
        QStringList texts;
        for (const QLabel* label : reader().findChildren<QLabel*>()) {
            // isVisibleTo asks whether the label would show if the reader did. A hidden parent
            // between the two rules it out, while the state of the window itself does not matter.
            if (label->isVisibleTo(&reader())) {
                texts << label->text();
            }
        }
        // WrappingText is not a QLabel, so the first search misses it. Its texts come after those
        // of the labels, so the list does not follow the order on screen and tests should ask with
        // contains().
        for (const WrappingText* text : reader().findChildren<WrappingText*>()) {
            if (text->isVisibleTo(&reader())) {
                texts << text->text();
            }
        }
        return texts;
    }

    // Returns the object names in the toolbar's own order, so comparing the whole list checks the
    // order too. Actions without an object name are left out.
    QStringList toolbarKeys()
    {
        QStringList names;
        for (const QAction* action : reader().toolbar()->actions()) {
            if (!action->objectName().isEmpty()) {
                names << action->objectName();
            }
        }
        return names;
    }

    std::unique_ptr<MainWindow> window;
    // Row ids filled in by SetUp; zero means not stored yet.
    std::int64_t account = 0;
    std::int64_t inbox = 0;
};

// Takes the selection from none to one message and back to none. The title of the empty state
// serves as the marker: there, gone, there again.
TEST_F(ReaderViewTest, ShowsTheEmptyStateUntilOneMessageIsSelected)
{
    // No waiting is needed for this first check, because SetUp has already run the pending events
    // after showing the window.
    EXPECT_TRUE(visibleLabels().contains(qtTrId("reader.noSelection.title")))
        << visibleLabels().join("|").toStdString();
    const std::int64_t id
        = addMessage(account, inbox, [&](Message& message) { message.bodyBlob = store->blobs().put(toBytes("Hej")); });
    select(id);
    // The layout swaps its rows on a later turn of the event loop.
    EXPECT_TRUE(processEventsUntil([&] { return !visibleLabels().contains(qtTrId("reader.noSelection.title")); }));
    model->list().setSelectedMessageIds({});
    processPendingEvents();
    // The session must have let go of its detail after that single pass of events, while the label
    // below may need further turns to come back.
    EXPECT_FALSE(model->readerSession().detail());
    EXPECT_TRUE(processEventsUntil([&] { return visibleLabels().contains(qtTrId("reader.noSelection.title")); }));
}

TEST_F(ReaderViewTest, AMessageWithoutSubjectRecipientsOrHTMLShowsOnlyWhatItHas)
{
    const std::int64_t id = addMessage(account, inbox, [&](Message& message) {
        message.subject = "";
        message.fromName = std::nullopt;
        message.fromAddr = "bo@example.org";
        message.bodyState = BodyState::full;
        message.bodyBlob = store->blobs().put(toBytes("Hej Anna"));
    });
    select(id);
    // The layout shows new rows on its next turn of the event loop.
    EXPECT_TRUE(processEventsUntil([&] { return visibleLabels().contains(qtTrId("reader.noSubject")); }))
        << visibleLabels().join("|").toStdString();
    const QStringList labels = visibleLabels();
    EXPECT_TRUE(labels.contains("bo@example.org")) << "a sender without a name shows the bare address";
    EXPECT_FALSE(labels.contains(qtTrId("reader.to")));
    EXPECT_FALSE(labels.contains(qtTrId("reader.cc")));
    // No htmlBlob was stored, so the region has the plain text alone to show, and the toolbar list
    // below has no entry for switching to it.
    EXPECT_EQ(reader().body()->content(), BodyPresentation::Content::plainText);
    EXPECT_EQ(reader().body()->plainText()->toPlainText(), "Hej Anna");

    // The comparison is exact, in names and in order. An unflagged message gives reader.flag
    // rather than reader.unflag, and an extra or moved button fails the test.
    const QStringList keys = toolbarKeys();
    EXPECT_EQ(keys,
        (QStringList{"reader-reader.reply", "reader-reader.replyAll", "reader-reader.forward", "reader-reader.flag",
            "reader-reader.archive", "reader-reader.trash", "reader-reader.move", "reader-print.menu"}))
        << keys.join(", ").toStdString();

    // The archive button names the menu bar's key, which archives the shown message; it binds none
    // of its own, which would make the key ambiguous in the window.
    auto* archive = window->findChild<QAction*>(QStringLiteral("reader-reader.archive"));
    ASSERT_NE(archive, nullptr);
    EXPECT_TRUE(archive->shortcut().isEmpty());
    // The key appears in the tool tip as text only; the action's own shortcut was just seen to be
    // empty.
    EXPECT_EQ(archive->toolTip(), QStringLiteral("%1 (Ctrl+Alt+A)").arg(qtTrId("reader.archive")));
    window->activateWindow();
    // Qt matches a window's shortcuts only while that window is active, so the key press below
    // would do nothing without this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QTest::keyClick(window.get(), Qt::Key_A, Qt::ControlModifier | Qt::AltModifier);
    // The queue is read next through a separate QueueStore, so the work set off by the key press
    // has to be finished before that.
    model->context().mail()->waitForStoreWork();
    // Opening the message queued its read mark before.
    const std::vector<QueuedAction> queued = QueueStore(*store).queuedActions(std::nullopt);
    // back() on an empty vector is undefined, hence the ASSERT. The last entry is the one to
    // check, since the read mark stands before it.
    ASSERT_FALSE(queued.empty());
    EXPECT_EQ(queued.back().messageId, id);
    // No mailbox is chosen in the sidebar here, so the archive names none to move from.
    EXPECT_EQ(queued.back().action, MailAction::archive(std::nullopt));
}

TEST_F(ReaderViewTest, AnHTMLMessageWithRecipientsOffersThePlainTextToggleAndTheUnflag)
{
    const std::int64_t id = addMessage(account, inbox, [&](Message& message) {
        message.to
            = {EmailAddress{.name = "Anna", .address = "anna@example.org"}, EmailAddress{.address = "bo@example.org"}};
        message.cc = {EmailAddress{.address = "cc@example.org"}};
        message.isFlagged = true;
        message.bodyState = BodyState::full;
        message.bodyBlob = store->blobs().put(toBytes("Hej"));
        message.htmlBlob = store->blobs().put(toBytes("<p>Hej</p>"));
    });
    select(id);
    EXPECT_TRUE(
        processEventsUntil([&] { return visibleLabels().contains("Anna <anna@example.org>, bo@example.org"); }));
    const QStringList labels = visibleLabels();
    EXPECT_TRUE(labels.contains("cc@example.org"));
    const QStringList keys = toolbarKeys();
    // isFlagged swaps one action for the other, so the test checks both that unflag is there and
    // that flag is not.
    EXPECT_TRUE(keys.contains("reader-reader.unflag"));
    EXPECT_FALSE(keys.contains("reader-reader.flag"));
    // The toggle is offered because the message has an HTML body beside its plain text.
    EXPECT_TRUE(keys.contains("reader-reader.showPlain"));
}

TEST_F(ReaderViewTest, ABodyStoredPartlyUndecodedShowsTheNoticeAboveIt)
{
    // Makes messages that differ in bodyState alone, so the notice can have no other cause.
    const auto withState = [&](BodyState state) {
        return addMessage(account, inbox, [&](Message& message) {
            message.bodyState = state;
            message.bodyBlob = store->blobs().put(toBytes("Hej"));
        });
    };
    const std::int64_t partial = withState(BodyState::partial);
    const std::int64_t full = withState(BodyState::full);
    select(partial);
    EXPECT_TRUE(processEventsUntil([&] { return visibleLabels().contains(qtTrId("reader.bodyPartial")); }))
        << visibleLabels().join("|").toStdString();
    EXPECT_EQ(reader().body()->plainText()->toPlainText(), "Hej") << "the stored text is still shown";
    // Going from the partial message to the full one in the same reader shows that the notice is
    // also taken away, not merely left out of a fresh view.
    select(full);
    EXPECT_TRUE(processEventsUntil([&] { return !visibleLabels().contains(qtTrId("reader.bodyPartial")); }));
}

TEST_F(ReaderViewTest, TheSnoozeMarksCancelButtonBringsTheMessageBack)
{
    const std::int64_t id = addMessage(account, inbox, [&](Message& message) {
        // The time is counted from the fixture's clock rather than read from the system, so it
        // lies five hours ahead of the time the test runs by.
        message.snoozedUntil = clock->now() + std::chrono::hours(5);
        message.bodyState = BodyState::full;
        message.bodyBlob = store->blobs().put(toBytes("Hej"));
    });
    // The inbox leaves snoozed mail out.
    model->list().setSelection(MailboxSelection::snoozed());
    select(id);
    QPushButton* cancel = nullptr;
    // The button is looked up again in each round, so the pointer left in cancel when the wait
    // succeeds is the one just found visible.
    ASSERT_TRUE(processEventsUntil([&] {
        cancel = reader().findChild<QPushButton*>("readerSnoozeCancel");
        return cancel && cancel->isVisibleTo(&reader());
    }));
    EXPECT_EQ(cancel->text(), qtTrId("snooze.cancel"));
    cancel->click();
    // Two things must come true together: the stored message has lost its snoozedUntil, and the
    // button is either gone or hidden. The row is read from the store in each round, so it must
    // still exist.
    EXPECT_TRUE(processEventsUntil([&] {
        settle();
        const auto* shown = reader().findChild<QPushButton*>("readerSnoozeCancel");
        return !MessageStore(*store).message(id)->snoozedUntil && !(shown && shown->isVisibleTo(&reader()));
    }));
}

TEST_F(ReaderViewTest, TheContactButtonShowsTheSendersContactView)
{
    const std::int64_t id = addMessage(account, inbox, [&](Message& message) {
        message.fromAddr = " Ante.Holm@Example.org";
        message.bodyState = BodyState::full;
        message.bodyBlob = store->blobs().put(toBytes("Hej"));
    });
    select(id);
    QToolButton* contact = nullptr;
    ASSERT_TRUE(processEventsUntil([&] {
        contact = reader().findChild<QToolButton*>("readerContact");
        return contact && contact->isVisibleTo(&reader());
    }));
    EXPECT_EQ(contact->toolTip(), qtTrId("contacts.show"));
    contact->click();
    // Read straight after the click with no events run between, so the selection has to change
    // within the click itself.
    EXPECT_EQ(model->list().selection(), MailboxSelection::contact("ante.holm@example.org"));
}

TEST_F(ReaderViewTest, TheUnsubscribeControlEndsTheFromLineAndTheAutomationBannersFollowIt)
{
    // Both mails have the same sender and the same unsubscribe address, so moving between them
    // should leave the header with the same controls.
    const auto listMail = [&](const char* subject) {
        return addMessage(account, inbox, [&](Message& message) {
            message.subject = subject;
            message.fromAddr = "news@list.example";
            message.listUnsubscribe = "<https://list.example/u>";
            message.bodyState = BodyState::full;
            message.bodyBlob = store->blobs().put(toBytes("Hej"));
        });
    };
    const std::int64_t first = listMail("Nyheter");
    const std::int64_t second = listMail("Fler nyheter");
    select(first);
    // A QPointer turns null when its widget is deleted. Taken once before the loop, it shows that
    // the same banners widget lives on, not that a new one took its place.
    const QPointer<AutomationBanners> banners = reader().findChild<AutomationBanners*>();
    // The first mail is already selected, so going to the second and back gives two real changes
    // of message.
    for (const std::int64_t id : {second, first}) {
        select(id);
        QWidget* header = nullptr;
        ASSERT_TRUE(processEventsUntil([&] {
            header = reader().findChild<QWidget*>("readerHeader");
            return header && header->isVisibleTo(&reader());
        }));
        // Kept through each rebuild of the header, right under the From line.
        ASSERT_FALSE(banners.isNull());
        EXPECT_EQ(banners->parentWidget(), header);
        // The cast relies on the header's layout being a box layout, which the row search and the
        // index check below both use.
        auto* column = static_cast<QBoxLayout*>(header->layout());
        auto* from = header->findChild<QWidget*>("readerLine-reader.from");
        ASSERT_TRUE(from);
        // The sender's widget sits in a nested row layout, so its row is found by asking each
        // nested layout of the column. Items that are plain widgets have a null layout() and are
        // passed over.
        const int fromRow = [&] {
            for (int index = 0; index < column->count(); ++index) {
                if (QLayout* row = column->itemAt(index)->layout(); row && row->indexOf(from) >= 0) {
                    return index;
                }
            }
            return -1;
        }();
        // The banners are a direct item of the column. With the From row at index 2, they have to
        // be at index 3.
        EXPECT_EQ(column->indexOf(banners), fromRow + 1);

        auto* unsubscribe = header->findChild<QWidget*>("unsubscribeControl");
        ASSERT_TRUE(unsubscribe) << "in the header";
        ASSERT_TRUE(unsubscribe->isVisibleTo(&reader()));
        // Both rectangles are mapped to the header's coordinates, since the two widgets' own
        // positions are relative to their parents and could not be compared otherwise.
        const QRect control(unsubscribe->mapTo(header, QPoint()), unsubscribe->size());
        const QRect sender(from->mapTo(header, QPoint()), from->size());
        EXPECT_LT(control.top(), sender.bottom()) << "on the From line";
        EXPECT_GT(control.left(), sender.right());
        // QRect::right() is left plus width minus one, so in a header 600 wide the last column is
        // 599.
        EXPECT_EQ(control.right(), header->width() - 1) << "at its end";
    }
}

TEST_F(ReaderViewTest, NoTextOfAMessageWidensTheWindow)
{
    const std::int64_t plain = addMessage(account, inbox, [&](Message& message) {
        message.bodyBlob = store->blobs().put(toBytes("Hej"));
    });
    // An ordinary message is measured first. The limit is thus what the window needs anyway, not a
    // fixed number that fonts or styles could upset.
    select(plain);
    processPendingEvents();
    const int usual = window->minimumSizeHint().width();

    // Tokens that no line break can split, in every line of the header and in the banners.
    const std::string digits(140, '7');
    const std::string host = std::string(60, 'h') + ".example";
    const std::int64_t wide = addMessage(account, inbox, [&](Message& message) {
        message.subject = "Order " + digits;
        message.fromName = digits;
        message.fromAddr = digits + "@example.org";
        message.to = {EmailAddress{.name = digits, .address = digits + "@example.org"}};
        message.cc = {EmailAddress{.address = digits + "@example.org"}};
        message.bodyBlob = store->blobs().put(toBytes("Hej"));
        // The link's text names one host and its href another, which brings up the link warning.
        // Both addresses are long, so the banner gets unbreakable text as well.
        message.htmlBlob = store->blobs().put(
            toBytes("<a href='https://" + host + "/" + digits + "'>https://www." + digits + ".example</a>"));
    });
    select(wide);
    ASSERT_TRUE(processEventsUntil([&] {
        return reader().findChild<QWidget*>("linkWarningBanner") != nullptr;
    })) << "the link warning is one of the texts shown";
    processPendingEvents();
    // The hint is what the layout asks for and minimumSize is what is enforced on the window; a
    // long token could widen either one.
    EXPECT_LE(window->minimumSizeHint().width(), usual);
    EXPECT_LE(window->minimumSize().width(), usual);
    // The tokens wrap inside the header instead, and stay selectable with the mouse.
    saveShot(*window, "reader-unbreakable-header");
    auto* subject = reader().findChild<WrappingText*>("readerSubject");
    ASSERT_TRUE(subject);
    // The event goes to the viewport, which is where a scrolling text widget receives the mouse. A
    // double click selects the word under it.
    QTest::mouseDClick(subject->viewport(), Qt::LeftButton, {}, QPoint(10, subject->height() / 2));
    EXPECT_TRUE(subject->textCursor().hasSelection());
    EXPECT_NE(QApplication::focusWidget(), subject) << "a focused text would count as typing";
}

TEST_F(ReaderViewTest, ADeceptiveLinksAlertOutlivesTheMessageGoingAway)
{
    const std::int64_t id = addMessage(account, inbox, [&](Message& message) {
        message.bodyState = BodyState::full;
        message.bodyBlob = store->blobs().put(toBytes("Log in"));
        message.htmlBlob = store->blobs().put(toBytes(
            "<p><a id=bank href='https://evil.example/login' style='font-size:40px'>www.bank.example</a></p>"));
    });
    select(id);
    MailWebView* web = nullptr;
    ASSERT_TRUE(processEventsUntil([&] {
        // The body region may not have a web view yet, so the pointer is tested in each round
        // before it is used.
        SecureMailWebView* shown = reader().body()->webView();
        web = shown ? shown->webView() : nullptr;
        return web != nullptr;
    }));
    ASSERT_TRUE(waitForLoad(*web));
    // Becomes null when the view is destroyed, which is how the wait below learns that the reader
    // has dropped the message's page.
    const QPointer<MailWebView> page(web);

    // A sync removes the message while the alert asks; should the alert still be open a while
    // later, it is answered so that a test of a blocking alert ends.
    const auto alert = [&] { return reader().findChild<QMessageBox*>("readerLinkAlert"); };
    bool removed = false;
    bool answered = false;
    // The checks run from a timer because an alert with an event loop of its own would keep
    // click() from returning. Timer events are still delivered inside such a loop.
    QTimer watcher;
    watcher.setInterval(50);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        QMessageBox* shown = alert();
        // removed makes the deletion happen once, at the first tick that finds the alert on
        // screen.
        if (!removed && shown && shown->isVisible()) {
            removed = true;
            MessageStore(*store).deleteMessage(id);
            // The watcher is the context object, so the pending shot is dropped when the watcher
            // is destroyed at the end of the test. The lambda refers to local variables and must
            // not run after that.
            QTimer::singleShot(3000, &watcher, [&] {
                if (QMessageBox* still = alert(); still && still->isVisible()) {
                    answered = true;
                    still->button(QMessageBox::Cancel) ? still->button(QMessageBox::Cancel)->click()
                                                       : still->reject();
                }
            });
        }
    });
    watcher.start();
    click(*web, QStringLiteral("#bank"));
    ASSERT_TRUE(processEventsUntil([&] {
        settle();
        return removed && !model->readerSession().detail() && page.isNull();
    }));
    // The reader's empty state shows, and the alert about a link of a message no longer shown is gone.
    EXPECT_TRUE(processEventsUntil([&] { return !(alert() && alert()->isVisible()); }, std::chrono::seconds(2)));
    // The alert has to close by itself. Had the fallback found it open after three seconds and
    // answered it, this flag would be true.
    EXPECT_FALSE(answered);
    EXPECT_TRUE(visibleLabels().contains(qtTrId("reader.noSelection.title")));
}

TEST(ReaderToolbarTest, ThePrintMenuOffersTheThreadOnlyForTwoOrMoreMessages)
{
    // Records each request as its scope and a flag, which is false for printing and true for
    // exporting a PDF.
    std::vector<std::pair<PrintScope, bool>> asked;
    ReaderToolbar toolbar(ReaderToolbar::Actions{
        .printMessage = [&](PrintScope scope) { asked.emplace_back(scope, false); },
        .exportPDF = [&](PrintScope scope) { asked.emplace_back(scope, true); },
    });
    // Searched by name on each call, since show() may change the toolbar's actions. Returns null
    // when no action has that name, which the last check uses.
    const auto menu = [&]() -> QMenu* {
        for (const QAction* action : toolbar.actions()) {
            if (action->objectName() == "reader-print.menu") {
                return action->menu();
            }
        }
        return nullptr;
    };
    // Separators are written as "-" so that their place can be compared too. Needs a menu to be
    // present.
    const auto entries = [&] {
        QStringList texts;
        for (const QAction* entry : menu()->actions()) {
            texts << (entry->isSeparator() ? QStringLiteral("-") : entry->text());
        }
        return texts;
    };
    toolbar.show(ReaderToolbar::Content{.threadCount = 1});
    ASSERT_TRUE(menu());
    EXPECT_EQ(entries(), (QStringList{qtTrId("print.message"), qtTrId("print.exportPDF")}));

    toolbar.show(ReaderToolbar::Content{.threadCount = 3});
    // The translated text takes the number twice: as the count that picks the plural form, and as
    // a string in the locale's digits for the placeholder.
    const QString count = QLocale().toString(3);
    EXPECT_EQ(entries(),
        (QStringList{qtTrId("print.message"), qtTrId("print.exportPDF"), "-", qtTrId("print.thread ", 3).arg(count),
            qtTrId("print.exportThreadPDF ", 3).arg(count)}));
    // The separator is triggered along with the others and asks for nothing, so five actions leave
    // four records, in menu order.
    for (QAction* entry : menu()->actions()) {
        entry->trigger();
    }
    EXPECT_EQ(asked,
        (std::vector<std::pair<PrintScope, bool>>{{PrintScope::message, false}, {PrintScope::message, true},
            {PrintScope::thread, false}, {PrintScope::thread, true}}));

    // While a print is being prepared the menu gives way to the busy mark.
    toolbar.show(ReaderToolbar::Content{.isPreparingPrint = true, .threadCount = 3});
    // threadCount is still 3, so it is isPreparingPrint alone that takes the menu away.
    EXPECT_FALSE(menu());
    EXPECT_TRUE(toolbar.findChild<QWidget*>("reader-print.preparing"));
}

}  // namespace
}  // namespace corvane::testing
