// The automation views in the main window and the settings over a started model on a seeded
// database: the snooze menus and custom sheet, the reader's screener and follow-up banners with
// the block sheet, the notice banner and the screener pane, with screenshots in both languages.
#include "App/AppModel.h"
#include "App/Automation/SnoozeMenuContent.h"
#include "App/Translations.h"
#include "Automation/FollowUpStore.h"
#include "Automation/ScreenerStore.h"
#include "Database/Connection.h"
#include "MIME/OutgoingMessage.h"
#include "QtEventLoop.h"
#include "Queue/QueueStore.h"
#include "Screenshot.h"
#include "StartedModel.h"
#include "Storage/AccountStore.h"
#include "Storage/MessageStore.h"
#include "Views/Automation/AutomationDialogs.h"
#include "Views/Automation/CustomSnoozeSheet.h"
#include "Views/Automation/NoticeBanner.h"
#include "Views/Automation/ScreenerFolderSheet.h"
#include "Views/MainWindow.h"
#include "Views/MessageListView.h"
#include "Views/MultiSelectionActions.h"
#include "Views/Reader/AutomationBanners.h"
#include "Views/Settings/ScreenerSettingsView.h"
#include "Views/WrappingText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace corvane::testing {
namespace {

using namespace std::chrono_literals;

// Drives the real views over a started model and checks results both on the widgets and in the
// store. A test seeds accounts, mailboxes and mail, builds a window or settings pane on the shared
// model, then acts through menus, buttons or model requests. Those effects arrive through the
// event loop, so a test waits on a condition before it reads the outcome back through a store
// object. Time comes from the fixture's clock, which a test advances by hand. The helpers expect
// an order: mail first, then the window, a mailbox selection, the list's rows, and a selected
// message.
class AutomationViewsTest : public StartedModel {
protected:
    // A fatal failure in startModel() ends the setup here, before the store is used. The "Blocked"
    // mailbox is given no role and serves as the custom folder beside the archive.
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(startModel());
        account = addAccount("me@example.org");
        inbox = addMailbox(account, "INBOX", MailboxRole::inbox);
        sent = addMailbox(account, "Sent", MailboxRole::sent);
        archive = addMailbox(account, "Archive", MailboxRole::archive);
        blocked = addMailbox(account, "Blocked");
        settle();
    }

    // Both views were built on *model, so they are destroyed before the base class takes its turn.
    void TearDown() override
    {
        pane.reset();
        window.reset();
        StartedModel::TearDown();
    }

    // Replaces the window of an earlier call, so a returned reference or a child pointer lasts
    // only until the next call or a reset. The fixed size keeps the layout and the screenshots
    // comparable.
    MainWindow& showWindow()
    {
        window = std::make_unique<MainWindow>(*model);
        window->resize(1200, 640);
        window->show();
        settle();
        return *window;
    }

    // The list's own read shows exactly these rows.
    bool listShows(const std::vector<std::int64_t>& ids)
    {
        // The comparison covers order as well as content. The result of the wait is handed back,
        // so the caller has to assert it.
        return processEventsUntil([&] {
            settle();
            return model->list().visibleMessageIds() == ids;
        });
    }

    // Setting the selection is not enough for the banner tests: the reader loads its detail later,
    // so this waits until the detail belongs to the chosen message. A fatal failure in here leaves
    // this helper but not the calling test.
    void select(std::int64_t id)
    {
        model->list().setSelectedMessageId(id);
        ASSERT_TRUE(processEventsUntil([&] {
            settle();
            const auto& detail = model->readerSession().detail();
            return detail && detail->message.id == id;
        }));
    }

    // Emits aboutToShow by hand, so the menu prepares its entries without being opened on screen.
    // The entries depend on the moment of the call: in Snoozed there is a cancel entry that the
    // inbox menu lacks. Call it again after changing the mailbox, and only once showWindow() has
    // run.
    QMenu& snoozeMenu()
    {
        auto* button = window->findChild<QToolBar*>(QStringLiteral("toolbar"))->findChild<QToolButton*>("snooze");
        EXPECT_NE(button, nullptr);
        emit button->menu()->aboutToShow();
        return *button->menu();
    }

    // Looks the widget up again on each pass, because a banner may not exist yet when the wait
    // begins, and asks for visibility because it may exist while still hidden.
    template <class Widget>
    Widget* waitForChild(QObject& parent, const char* name)
    {
        Widget* found = nullptr;
        processEventsUntil([&] {
            found = parent.findChild<Widget*>(QString::fromLatin1(name));
            return found && found->isVisible();
        });
        return found;
    }

    // Held mail of one sender, as the screener leaves it after a sync.
    std::vector<std::int64_t> heldMail(const std::string& from, int count)
    {
        // Sets the screener up and runs it directly on the store, in place of a sync. The switch
        // comes before the mail and the screening after it, so the pass finds the new messages.
        // The ids come back in the order of insertion.
        ScreenerStore(*store).setScreener(account, true, clock->now());
        std::vector<std::int64_t> ids;
        for (int index = 0; index < count; ++index) {
            ids.push_back(addMessage(account, inbox, [&](Message& m) { m.fromAddr = from; }));
        }
        ScreenerStore(*store).screenNewMail(account, clock->now());
        settle();
        return ids;
    }

    // A sent message with a reminder due in a day.
    std::int64_t remindedMessage()
    {
        // The reminder is tied to the message by its Message-ID header, not by its row id, so the
        // header is read back from the stored message and must be present there.
        const std::int64_t id = addMessage(account, sent);
        MIME::OutgoingMessage outgoing;
        outgoing.messageId = *MessageStore(*store).message(id)->messageIdHeader;
        store->database()->writer().write([&](Connection& db) {
            // 86'400 seconds are 24 hours, so a test that advances the clock by 24h reaches the
            // due time exactly.
            FollowUpStore::insertFollowUp(db, account, outgoing, clock->now(), 86'400, clock->now());
        });
        return id;
    }

    std::unique_ptr<MainWindow> window;
    std::unique_ptr<ScreenerSettingsView> pane;
    // Row ids in the database, zero until SetUp() has added the rows.
    std::int64_t account = 0, inbox = 0, sent = 0, archive = 0, blocked = 0;
};

TEST_F(AutomationViewsTest, SnoozingASelectedMessageFromTheToolbarMenuRemovesItFromTheInboxListAndShowsItInSnoozed)
{
    // The hour's difference fixes the order that the list checks rely on: newest first, so {newer,
    // older}.
    const std::int64_t older = addMessage(account, inbox, [&](Message& m) { m.date = clock->now() - 1h; });
    const std::int64_t newer = addMessage(account, inbox);
    showWindow();
    model->list().setSelection(MailboxSelection::mailbox(inbox));
    ASSERT_TRUE(listShows({newer, older}));
    auto* button = window->findChild<QToolBar*>(QStringLiteral("toolbar"))->findChild<QToolButton*>("snooze");
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->isEnabled()) << "nothing selected";

    // The list's context menu offers the same choices in a submenu after the flag.
    auto* list = window->findChild<MessageListView*>();
    ASSERT_NE(list, nullptr);
    // The test owns the built menu. The message ids are passed in directly, so nothing has to be
    // selected for this part.
    std::unique_ptr<QMenu> context(list->buildContextMenu({older}));
    QStringList entries;
    for (const QAction* action : context->actions()) {
        entries << action->text();
    }
    // Only the first six entries are compared, so later ones may change freely. A separator among
    // the six would show up as an empty text and fail the comparison.
    EXPECT_EQ(entries.mid(0, 6), (QStringList{qtTrId("actions.archive"), qtTrId("actions.delete"),
                                     qtTrId("actions.markRead"), qtTrId("actions.flag"), qtTrId("snooze.menu"),
                                     qtTrId("actions.moveTo")}));
    auto* submenu = context->findChild<QMenu*>(QStringLiteral("snoozeMenu"));
    ASSERT_NE(submenu, nullptr);
    // The submenu is never opened here, so the signal that precedes opening is sent by hand before
    // its entries are looked up.
    emit submenu->aboutToShow();
    EXPECT_NE(submenu->findChild<QAction*>(QStringLiteral("snooze-tomorrow")), nullptr);

    // Two selected messages: the multi-selection pane has the snooze menu after the flag toggle.
    model->list().setSelectedMessageIds({newer, older});
    // This local pane hides the fixture's member of the same name for the rest of the test.
    auto* pane = window->findChild<MultiSelectionActions*>();
    ASSERT_NE(pane, nullptr);
    auto* paneSnooze = pane->findChild<QToolButton*>(QStringLiteral("snooze"));
    ASSERT_NE(paneSnooze, nullptr);
    // isVisibleTo asks whether the button would show whenever the window does, so no event has to
    // be processed first.
    EXPECT_TRUE(paneSnooze->isVisibleTo(window.get()));

    select(newer);
    EXPECT_TRUE(button->isEnabled());

    QMenu& menu = snoozeMenu();
    QAction* tomorrow = menu.findChild<QAction*>(QStringLiteral("snooze-tomorrow"));
    ASSERT_NE(tomorrow, nullptr);
    // Compares the label and the two spaces after it; the rest of the entry's text is left open.
    EXPECT_TRUE(tomorrow->text().startsWith(qtTrId("snooze.tomorrow") + "  "));
    EXPECT_NE(menu.findChild<QAction*>(QStringLiteral("snooze-custom")), nullptr);
    EXPECT_EQ(menu.findChild<QAction*>(QStringLiteral("snooze-cancel")), nullptr) << "only in Snoozed";
    tomorrow->trigger();

    ASSERT_TRUE(listShows({older}));
    // An unset snoozedUntil fails this too, since an empty optional is never greater than a value.
    EXPECT_TRUE(MessageStore(*store).message(newer)->snoozedUntil > clock->now());
    auto* notice = waitForChild<NoticeBanner>(*window, "noticeBanner");
    ASSERT_NE(notice, nullptr);
    // Takes the translated text up to its first placeholder, so a text like "Until %1" would be
    // compared as "Until ". The space at the end of the id is part of the key, as with the other
    // ids here whose text takes an argument.
    EXPECT_TRUE(notice->findChild<QLabel*>("noticeText")->text().startsWith(qtTrId("snooze.done ").section('%', 0, 0)));

    model->list().setSelection(MailboxSelection::snoozed());
    ASSERT_TRUE(listShows({newer}));
    select(newer);
    QMenu& inSnoozed = snoozeMenu();
    QAction* cancel = inSnoozed.findChild<QAction*>(QStringLiteral("snooze-cancel"));
    ASSERT_NE(cancel, nullptr);
    // Cancelling has to undo both sides: the row leaves the Snoozed list and the stored time is
    // cleared.
    cancel->trigger();
    ASSERT_TRUE(listShows({}));
    EXPECT_FALSE(MessageStore(*store).message(newer)->snoozedUntil);

    // The scheduled list has nothing to snooze.
    model->list().setSelection(MailboxSelection::scheduled());
    // A message is selected on purpose. The disabled button then follows from the scheduled list
    // and not from an empty selection, which was checked at the start.
    model->list().setSelectedMessageIds({older});
    EXPECT_FALSE(button->isEnabled());
}

TEST_F(AutomationViewsTest, TheCustomSheetOpensAtTomorrowMorningAndSnoozesEveryMessageOfTheRequest)
{
    const std::int64_t first = addMessage(account, inbox);
    const std::int64_t second = addMessage(account, inbox);
    showWindow();
    auto* dialogs = window->findChild<AutomationDialogs*>();
    ASSERT_NE(dialogs, nullptr);

    // The sheet is opened through the model: the request is set on the commands and
    // AutomationDialogs answers it with a sheet once events run. Confirming or cancelling clears
    // the request again.
    model->commands().setSnoozePicker(SnoozeRequest{{first, second}});
    ASSERT_TRUE(processEventsUntil([&] { return dialogs->snoozeSheet() != nullptr; }));
    CustomSnoozeSheet* sheet = dialogs->snoozeSheet();
    // Kept for later: it restores a valid time after the past one, and it is the time expected in
    // the store at the end.
    const auto chosen = sheet->chosen();
    EXPECT_EQ(chosen, SnoozeMenuContent::customInitial(clock->now(), ZonedCalendar::current()));
    auto* confirm = sheet->findChild<QPushButton*>(QStringLiteral("confirm"));
    EXPECT_TRUE(confirm->isEnabled());

    // A time already past cannot be confirmed.
    sheet->setChosen(clock->now() - 2h);
    EXPECT_FALSE(confirm->isEnabled());
    // Calls confirm() directly, which bypasses the disabled button, to show that the sheet itself
    // refuses a past time and stays open.
    sheet->confirm();
    EXPECT_TRUE(sheet->isVisible());
    sheet->setChosen(chosen);

    sheet->findChild<QPushButton*>(QStringLiteral("cancel"))->click();
    ASSERT_TRUE(processEventsUntil([&] { return !model->commands().snoozePicker(); }));
    // Lets pending work finish first, so a snooze started by mistake would have reached the store
    // before the check.
    settle();
    EXPECT_FALSE(MessageStore(*store).message(first)->snoozedUntil);

    model->commands().setSnoozePicker(SnoozeRequest{{first, second}});
    ASSERT_TRUE(processEventsUntil([&] { return dialogs->snoozeSheet() != nullptr; }));
    // The sheet is fetched anew, since the earlier pointer belongs to the request that was
    // cancelled.
    dialogs->snoozeSheet()->findChild<QPushButton*>(QStringLiteral("confirm"))->click();
    ASSERT_TRUE(processEventsUntil([&] {
        settle();
        return MessageStore(*store).message(first)->snoozedUntil && MessageStore(*store).message(second)->snoozedUntil;
    }));
    // The stored time is cut to the whole minute: a choice of 08:00:30 would be stored as
    // 08:00:00. The clock has not moved between the two sheets, so the second opened at the same
    // time as the first.
    EXPECT_EQ(MessageStore(*store).message(second)->snoozedUntil,
        std::chrono::floor<std::chrono::minutes>(chosen));
    EXPECT_FALSE(model->commands().snoozePicker());
}

TEST_F(AutomationViewsTest, BlockingASenderFromTheReaderBannerMovesItsHeldMailToTheChosenFolder)
{
    // The mixed case matters for the texts below: the banner and the sheet must show the address
    // as it was written.
    const std::vector<std::int64_t> held = heldMail("Spam@X.example", 2);
    showWindow();
    model->list().setSelection(MailboxSelection::screener());
    ASSERT_TRUE(processEventsUntil([&] {
        settle();
        // Waits for the count alone, as the order of the two rows plays no part here.
        return model->list().visibleMessageIds().size() == 2;
    }));
    select(held[1]);

    auto* banner = waitForChild<QWidget>(*window, "screenerBanner");
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(banner->findChild<WrappingText*>("screenerDetail")->text(),
        qtTrId("screener.banner.detail ").arg("Spam@X.example"));
    EXPECT_EQ(window->findChild<QWidget*>("followUpBanner"), nullptr);
    banner->findChild<QPushButton*>("screenerBlock")->click();

    auto* dialogs = window->findChild<AutomationDialogs*>();
    ASSERT_TRUE(processEventsUntil([&] { return dialogs->blockSheet() != nullptr; }));
    ScreenerFolderSheet* sheet = dialogs->blockSheet();
    EXPECT_EQ(sheet->findChild<QLabel*>("detail")->text(), qtTrId("screener.folder.detail ").arg("Spam@X.example"));
    auto* folders = sheet->findChild<QComboBox*>("screenerFolder");
    // Choose a folder, then the archive and the custom folder; the archive comes chosen.
    ASSERT_EQ(folders->count(), 3);
    EXPECT_EQ(sheet->folderId(), archive);
    // Index 0 is the "choose a folder" entry, which stands for no folder, so blocking must be
    // disabled.
    folders->setCurrentIndex(0);
    EXPECT_FALSE(sheet->findChild<QPushButton*>("block")->isEnabled());
    // Finds the entry by the folder id in its item data, so the test does not depend on the order
    // of the folders.
    folders->setCurrentIndex(folders->findData(QVariant::fromValue<qlonglong>(blocked)));
    sheet->findChild<QPushButton*>("block")->click();

    // Reading the shown message queues its read mark beside the moves.
    const auto moves = [&] {
        // Reads the queue afresh on each call and keeps the moves only: two moves and one read
        // mark give a size of 2. Keying by message id makes the order of queueing irrelevant.
        std::map<std::int64_t, MailAction> found;
        for (const QueuedAction& queued : QueueStore(*store).queuedActions(account)) {
            if (queued.action.kind() == MailAction::Kind::move) {
                found.emplace(*queued.messageId, queued.action);
            }
        }
        return found;
    };
    ASSERT_TRUE(processEventsUntil([&] {
        settle();
        return moves().size() == 2;
    }));
    // Only held[1] was selected, yet both messages move, because the block applies to the sender.
    // The source is the inbox: held mail stays in that mailbox until it is moved.
    EXPECT_EQ(moves(), (std::map<std::int64_t, MailAction>{
                           {held[0], MailAction::move(inbox, blocked)}, {held[1], MailAction::move(inbox, blocked)}}));
    // The folder picked in the sheet is also remembered as the account's folder for blocked mail.
    EXPECT_EQ(ScreenerStore(*store).screenerSettings(account).blockedFolderId, blocked);
    EXPECT_EQ(ScreenerStore(*store).screenerState(held[0]), Screener::Decision::blocked);
    EXPECT_FALSE(model->automation().screenerBlockRequest());
}

TEST_F(AutomationViewsTest, TheFollowUpBannerWaitsThenComesDueAndGoesWhenDone)
{
    const std::int64_t message = remindedMessage();
    showWindow();
    model->list().setSelection(MailboxSelection::mailbox(sent));
    ASSERT_TRUE(listShows({message}));
    select(message);

    auto* banner = waitForChild<QWidget>(*window, "followUpBanner");
    ASSERT_NE(banner, nullptr);
    EXPECT_FALSE(banner->property("due").toBool());
    EXPECT_NE(banner->findChild<QPushButton*>("followUpRemove"), nullptr);
    EXPECT_EQ(banner->findChild<QLabel*>("symbol")->property("symbol").toString(), "bell");

    // The wake loop surfaces it: the revision moves and the banner turns due without a click.
    clock->advance(24h);
    // Works on the store behind the model's back, so the revision has to be raised afterwards for
    // the views to read the reminder again.
    FollowUpStore(*store).processFollowUps(clock->now());
    model->automation().raiseRevision();
    ASSERT_TRUE(processEventsUntil([&] {
        // Looked up again on each pass instead of using the earlier pointer, since the banner may
        // have been rebuilt for its new state.
        auto* shown = window->findChild<QWidget*>("followUpBanner");
        return shown && shown->isVisible() && shown->property("due").toBool();
    }));
    auto* due = window->findChild<QWidget*>("followUpBanner");
    EXPECT_EQ(due->findChild<QLabel*>("symbol")->property("symbol").toString(), "bell.badge.fill");
    auto* again = due->findChild<QToolButton*>("followUpAgain");
    ASSERT_NE(again, nullptr);
    QStringList entries;
    for (const QAction* entry : again->menu()->actions()) {
        entries << entry->text();
    }
    // One day has a text of its own, while 2, 3 and 7 days share a text with a number filled in.
    EXPECT_EQ(entries, (QStringList{qtTrId("followup.days.one"), qtTrId("followup.days ").arg(2),
                           qtTrId("followup.days ").arg(3), qtTrId("followup.days ").arg(7)}));

    due->findChild<QPushButton*>("followUpDone")->click();
    ASSERT_TRUE(processEventsUntil([&] {
        // Checks the surrounding container, so no other banner may remain either.
        return !window->findChild<AutomationBanners*>()->isVisible();
    }));
    // Done keeps the reminder in the store as dismissed; the row is not deleted.
    EXPECT_TRUE(FollowUpStore(*store).followUps(FollowUp::State::dismissed).size() == 1);
}

TEST_F(AutomationViewsTest, TheNoticeBannerShowsItsStyleAndLeavesWithTheNotice)
{
    showWindow();
    auto* banner = window->findChild<NoticeBanner*>("noticeBanner");
    ASSERT_NE(banner, nullptr);
    EXPECT_FALSE(banner->isVisible());
    // 300 letters replaced five at a time give 60 times "word ", a text that is long but has
    // spaces to wrap at.
    model->notices().show(QString(300, QLatin1Char('x')).replace(QStringLiteral("xxxxx"), "word "),
        Notice::Style::failure);
    processPendingEvents();
    EXPECT_TRUE(banner->isVisible());
    EXPECT_EQ(banner->findChild<QLabel*>("noticeIcon")->property("symbol").toString(), "exclamationmark.triangle.fill");
    EXPECT_EQ(banner->panel()->width(), NoticeBanner::maxWidth) << "a long text wraps";
    // The second notice is shown without clearing the first, so the icon must change in the banner
    // already on screen.
    model->notices().show("Saved", Notice::Style::success);
    processPendingEvents();
    EXPECT_EQ(banner->findChild<QLabel*>("noticeIcon")->property("symbol").toString(), "checkmark.circle.fill");
    model->notices().setNotice(std::nullopt);
    processPendingEvents();
    EXPECT_FALSE(banner->isVisible());
}

TEST_F(AutomationViewsTest, TheScreenerPaneOffersAGmailLabelButNotAllMailNorAMicrosoftCategory)
{
    const std::int64_t gmail = addAccount("me@gmail.com", AccountKind::gmail);
    addMailbox(gmail, "INBOX", MailboxRole::inbox);
    // Writes the mailbox with an explicit remote id and label flag, which these cases need to set
    // themselves, and returns the id assigned on saving.
    const auto save = [&](std::int64_t accountId, const char* remoteId, const char* name, MailboxRole role,
                          bool isLabel) {
        return *AccountStore(*store).save(Mailbox(std::nullopt, accountId, remoteId, name, name, role, isLabel)).id;
    };
    const std::int64_t label = save(gmail, "Label_7", "Kvitton", MailboxRole::custom, true);
    // The archive role alone gets a folder offered on the ordinary account of the other tests.
    // Here it must not, because this is the Gmail account's All Mail.
    save(gmail, "ALL", "All Mail", MailboxRole::archive, false);
    const std::int64_t graph = addAccount("me@outlook.com", AccountKind::graph);
    addMailbox(graph, "INBOX", MailboxRole::inbox);
    // Has the same custom role and label flag as the Gmail label above, so the different outcome
    // must come from the kind of account.
    save(graph, "category:Röd", "Röd", MailboxRole::custom, true);
    settle();
    pane = std::make_unique<ScreenerSettingsView>(*model);
    pane->resize(640, 560);
    pane->show();
    const auto picker = [&](std::int64_t id) {
        // Sections are named after the account id. A section that is not built yet yields null,
        // which keeps the wait below going.
        QWidget* section = pane->findChild<QWidget*>(QStringLiteral("account-%1").arg(id));
        return section ? section->findChild<QComboBox*>("screenerFolder") : nullptr;
    };
    ASSERT_TRUE(processEventsUntil([&] { return picker(gmail) && picker(graph); }));
    EXPECT_EQ(picker(graph)->count(), 1) << "only \"choose a folder\"";
    QComboBox* folder = picker(gmail);
    // Two entries are "choose a folder" and the label; the inbox and All Mail are left out.
    ASSERT_EQ(folder->count(), 2);
    folder->setCurrentIndex(folder->findData(QVariant::fromValue<qlonglong>(label)));
    // QComboBox emits activated only for a user's choice, not for setCurrentIndex, so the signal
    // is sent by hand to make the pane save.
    emit folder->activated(folder->currentIndex());
    ASSERT_TRUE(processEventsUntil(
        [&] { return ScreenerStore(*store).screenerSettings(gmail).blockedFolderId == label; }));
}

TEST_F(AutomationViewsTest, TheScreenerPaneSwitchesChoosesAFolderAndForgetsBlockedSenders)
{
    const std::int64_t other = addAccount("other@example.org");
    addMailbox(other, "INBOX", MailboxRole::inbox);
    settle();
    ScreenerStore(*store).setScreener(account, true, clock->now());
    // Stored before the pane is built, so the checks that follow test what the pane loads and not
    // how it reacts to a change.
    ScreenerStore(*store).blockSender(account, "bad@x.example", archive, clock->now());
    settle();
    pane = std::make_unique<ScreenerSettingsView>(*model);
    pane->resize(640, 560);
    pane->show();
    // Finds the section anew at each use, because the pane may rebuild its sections after a
    // change.
    const auto section = [&](std::int64_t id) {
        return pane->findChild<QWidget*>(QStringLiteral("account-%1").arg(id));
    };
    ASSERT_TRUE(processEventsUntil([&] { return section(account) && section(other); }));
    EXPECT_TRUE(section(account)->findChild<QCheckBox*>("screenerEnabled")->isChecked());
    EXPECT_FALSE(section(other)->findChild<QCheckBox*>("screenerEnabled")->isChecked());
    // An account without archive or custom folders offers only "choose a folder".
    EXPECT_EQ(section(other)->findChild<QComboBox*>("screenerFolder")->count(), 1);
    auto* folder = section(account)->findChild<QComboBox*>("screenerFolder");
    EXPECT_EQ(folder->currentData().toLongLong(), archive);
    ASSERT_EQ(section(account)->findChildren<QWidget*>("blockedSender").size(), 1);

    folder->setCurrentIndex(folder->findData(QVariant::fromValue<qlonglong>(blocked)));
    emit folder->activated(folder->currentIndex());
    ASSERT_TRUE(processEventsUntil([&] {
        return ScreenerStore(*store).screenerSettings(account).blockedFolderId == blocked;
    }));

    section(other)->findChild<QCheckBox*>("screenerEnabled")->click();
    ASSERT_TRUE(processEventsUntil([&] { return ScreenerStore(*store).screenerSettings(other).enabled; }));

    section(account)->findChild<QWidget*>("blockedSender")->findChild<QPushButton*>("forget")->click();
    ASSERT_TRUE(processEventsUntil([&] {
        // The section must be present as well as empty of blocked senders; a pane caught in the
        // middle of a rebuild does not count.
        return section(account) && section(account)->findChildren<QWidget*>("blockedSender").empty();
    }));
    EXPECT_TRUE(ScreenerStore(*store).screenerSenders(account, Screener::Decision::blocked).empty());
}

TEST_F(AutomationViewsTest, ScreenshotsInEnglishAndSwedish)
{
    const std::vector<std::int64_t> held = heldMail("new.sender@example.net", 1);
    // A different sender from the held one: the settings pane gets a row to show while held[0]
    // stays in the screener.
    ScreenerStore(*store).blockSender(account, "spammer@example.com", archive, clock->now());
    const std::int64_t reminded = remindedMessage();
    // Added after the screening pass, so it is not held. The inbox list below is expected to show
    // this message alone, without the held one.
    const std::int64_t plain = addMessage(account, inbox);
    settle();
    // A default-constructed QLocale copies the current default, which is put back after the loop.
    const QLocale before;
    for (const char* language : {"en", "sv"}) {
        // Lasts for one pass of the loop. Language and locale are both set before the window and
        // the pane are built, and both views are gone before the override ends.
        const Translations::LanguageOverride override(QString::fromLatin1(language));
        QLocale::setDefault(QLocale(std::string_view(language) == "sv" ? "sv_SE" : "en_US"));
        const std::string suffix = std::string("-") + language;
        showWindow();

        model->list().setSelection(MailboxSelection::screener());
        ASSERT_TRUE(listShows({held[0]}));
        select(held[0]);
        ASSERT_NE(waitForChild<QWidget>(*window, "screenerBanner"), nullptr);
        saveShot(*window, ("automation-screener-banner" + suffix).c_str());

        model->list().setSelection(MailboxSelection::mailbox(sent));
        ASSERT_TRUE(listShows({reminded}));
        select(reminded);
        ASSERT_NE(waitForChild<QWidget>(*window, "followUpBanner"), nullptr);
        saveShot(*window, ("automation-followup-banner" + suffix).c_str());

        model->list().setSelection(MailboxSelection::mailbox(inbox));
        ASSERT_TRUE(listShows({plain}));
        select(plain);
        QMenu& menu = snoozeMenu();
        // popup() returns at once, whereas exec() would block the test until the menu closed.
        menu.popup(window->mapToGlobal(QPoint(200, 40)));
        processPendingEvents();
        saveShot(menu, ("automation-snooze-menu" + suffix).c_str());
        menu.hide();

        // The time is a fixed text, so this picture does not vary with the clock.
        model->notices().show(qtTrId("snooze.done ").arg("18/12/2026 08:00"), Notice::Style::success);
        ASSERT_NE(waitForChild<NoticeBanner>(*window, "noticeBanner"), nullptr);
        saveShot(*window, ("automation-notice" + suffix).c_str());
        // Removes the notice so that it does not appear in the shots that follow.
        model->notices().setNotice(std::nullopt);

        auto* dialogs = window->findChild<AutomationDialogs*>();
        model->commands().setSnoozePicker(SnoozeRequest{{plain}});
        ASSERT_TRUE(processEventsUntil([&] { return dialogs->snoozeSheet() != nullptr; }));
        saveShot(*dialogs->snoozeSheet(), ("automation-custom-snooze" + suffix).c_str());
        // Rejecting leaves the message unsnoozed, and the second language needs it in the inbox
        // again.
        dialogs->snoozeSheet()->reject();

        // Sets the request on the model directly instead of clicking through the banner, which was
        // already photographed.
        model->automation().setScreenerBlockRequest(
            ScreenerBlockRequest{.accountId = account, .address = "New.Sender@example.net", .messageId = held[0]});
        ASSERT_TRUE(processEventsUntil([&] { return dialogs->blockSheet() != nullptr; }));
        saveShot(*dialogs->blockSheet(), ("automation-block-sheet" + suffix).c_str());
        // Nothing is blocked, so held[0] is still in the screener for the next pass.
        dialogs->blockSheet()->reject();
        processPendingEvents();
        window.reset();

        pane = std::make_unique<ScreenerSettingsView>(*model);
        pane->resize(640, 520);
        pane->show();
        ASSERT_TRUE(processEventsUntil([&] {
            // Waits for the blocked sender's row, so that the shot does not catch a pane still
            // loading.
            return pane->findChild<QWidget*>("blockedSender") != nullptr;
        }));
        saveShot(*pane, ("automation-screener-pane" + suffix).c_str());
        pane.reset();
    }
    QLocale::setDefault(before);
}

}  // namespace
}  // namespace corvane::testing
