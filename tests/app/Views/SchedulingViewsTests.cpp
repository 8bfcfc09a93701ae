// The scheduling controls over a started model, offscreen: the date and time picker's confirm
// rule, the compose footer's follow-up and send-later menus, the scheduled list and its actions,
// and screenshots of each in English and Swedish.
#include "App/Automation/SendLaterPreset.h"
#include "App/Compose/ComposeSession.h"
#include "App/Translations.h"
#include "Automation/ScheduledSendStore.h"
#include "Compose/DraftStore.h"
#include "Compose/SendStore.h"
#include "Queue/QueueStore.h"
#include "QtEventLoop.h"
#include "Screenshot.h"
#include "ComposeWindows.h"
#include "StartedModel.h"
#include "Views/ApplicationWindows.h"
#include "Views/Automation/DateTimePickerSheet.h"
#include "Views/Automation/FollowUpMenu.h"
#include "Views/Automation/ScheduledRow.h"
#include "Views/Automation/ScheduledView.h"
#include "Views/Automation/SendLaterMenu.h"
#include "Views/Compose/ComposeHeader.h"
#include "Views/Compose/ComposeFooter.h"
#include "Views/Compose/ComposeView.h"
#include "Views/Compose/ComposeWindow.h"
#include "Views/ContentColumn.h"
#include "Views/WindowRegistry.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace corvane {
namespace {

using namespace std::chrono_literals;
using TimePoint = std::chrono::system_clock::time_point;

// The entries of a menu as it is about to open.
QList<QAction*> entries(QToolButton& button)
{
    // Emitting the signal by hand makes the menu bring its entries up to date without being shown.
    // Which entries exist depends on the state, as with followUpOff, so ask again after each
    // change instead of keeping the list.
    emit button.menu()->aboutToShow();
    return button.menu()->actions();
}

// Refreshes the menu on every call and returns null when no entry has that name, which tests use
// to check that an entry is absent.
QAction* entry(QToolButton& button, const QString& name)
{
    for (QAction* action : entries(button)) {
        if (action->objectName() == name) {
            return action;
        }
    }
    return nullptr;
}

void shootMenu(QToolButton& button, const std::string& name)
{
    QMenu* menu = button.menu();
    // popup() returns at once, where exec() would block until the menu closes. The events
    // processed next let the menu be laid out and painted before the shot.
    menu->popup(QPoint(0, 0));
    testing::processPendingEvents();
    testing::saveShot(*menu, name.c_str());
    menu->close();
}

// Sends reach the tests by two routes: compose() goes through a real window, as a user would,
// while queueScheduled() writes to the stores directly for tests that only need something in the
// list.
class SchedulingViewsTest : public testing::ComposeWindows {
protected:
    // A compose window on a new draft to bo@example.org.
    ComposeView* compose()
    {
        ComposeView* view = openWindow(newDraft())->view();
        QTest::keyClicks(view->header()->toField(), "bo@example.org");
        QTest::keyClicks(view->header()->subjectField(), "Offert");
        return view;
    }

    // A queued send of a stored draft, due at `at`.
    std::int64_t queueScheduled(const std::string& subject, TimePoint at)
    {
        // The draft is stored first because sendDraft works on a stored draft's id. That id, not
        // one for the queued send, is what the caller gets, so a test can follow the draft after a
        // cancel.
        const std::int64_t draftId = *DraftStore(*store)
                                          .createDraft(Draft{.accountId = account,
                                              .fromEmail = "asa@example.se",
                                              .to = {{std::string("Bo Ek"), "bo@example.org"}},
                                              .subject = subject})
                                          .id;
        SendStore(*store).sendDraft(draftId, 10, at, std::nullopt, clock->now());
        return draftId;
    }

    std::vector<ScheduledSend::Item> scheduled() const
    {
        // Reads the store at the fixture clock's time, independently of any open view.
        return ScheduledSendStore(*store).scheduledSends(clock->now());
    }

};

TEST_F(SchedulingViewsTest, PickerConfirmsOnlyATimeAheadWithReturnAndCancelsWithEscape)
{
    // Owns the sheets created below, so they are deleted with it at the end of the test.
    QWidget parent;
    std::vector<TimePoint> picked;
    // Each confirmation adds its time to picked, so the vector's size tells how often a sheet has
    // confirmed.
    const auto sheet = [&](TimePoint initial, std::optional<QString> note, bool warning) {
        auto* picker = new DateTimePickerSheet(
            {.title = "Title", .note = std::move(note), .noteIsWarning = warning, .confirm = "OK", .initial = initial},
            clock, [&](TimePoint date) { picked.push_back(date); }, &parent);
        picker->show();
        testing::processPendingEvents();
        return picker;
    };

    // A past start leaves confirm off until a later time is chosen; Return does nothing meanwhile.
    DateTimePickerSheet* past = sheet(clock->now() - 2h, std::nullopt, false);
    EXPECT_FALSE(past->note());
    EXPECT_FALSE(past->confirmButton()->isEnabled());
    QTest::keyClick(past, Qt::Key_Return);
    EXPECT_TRUE(picked.empty());
    // Rounded down to a whole minute so that the picked time can be compared exactly. If the clock
    // reads 10:00:30, later is 12:00:00.
    const TimePoint later = std::chrono::floor<std::chrono::minutes>(clock->now()) + 2h;
    past->setDate(later);
    EXPECT_TRUE(past->confirmButton()->isEnabled());
    // The chosen time passes while the sheet stays open: off at the next check.
    clock->advance(3h);
    // Runs the check directly instead of waiting for it. In the example the clock now reads
    // 13:00:30, past 12:00:00, while the new choice two hours after that, 14:00:00, is ahead
    // again.
    past->refresh();
    EXPECT_FALSE(past->confirmButton()->isEnabled());
    past->setDate(later + 2h);
    QTest::keyClick(past, Qt::Key_Return);
    // Stops the test if nothing was picked, since front() on an empty vector is undefined.
    ASSERT_EQ(picked.size(), 1u);
    EXPECT_EQ(picked.front(), later + 2h);
    EXPECT_FALSE(past->isVisible());

    DateTimePickerSheet* warned = sheet(clock->now() + 1h, QStringLiteral("Careful"), true);
    ASSERT_TRUE(warned->note());
    EXPECT_EQ(warned->note()->text(), "Careful");
    // The icon label carries the icon's name as its object name, which is how the test tells a
    // warning from plain information.
    EXPECT_TRUE(warned->findChild<QLabel*>("exclamationmark.triangle"));
    EXPECT_TRUE(warned->confirmButton()->isEnabled());
    QTest::keyClick(warned, Qt::Key_Escape);
    EXPECT_FALSE(warned->isVisible());
    // Still the one time from the first sheet: Escape closes without calling the callback.
    EXPECT_EQ(picked.size(), 1u);

    DateTimePickerSheet* informed = sheet(clock->now() + 1h, QStringLiteral("Note"), false);
    EXPECT_TRUE(informed->findChild<QLabel*>("info.circle"));
}

TEST_F(SchedulingViewsTest, FollowUpMenuIsASingleChoiceKeptInTheWindow)
{
    ComposeView* view = compose();
    ASSERT_TRUE(view);
    auto* menu = view->footer()->findChild<FollowUpMenu*>("followUpMenu");
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->text(), qtTrId("followup.menu"));
    // With no follow-up chosen there is nothing to switch off, so the entry is missing rather than
    // disabled. It appears once a delay is set.
    EXPECT_FALSE(entry(*menu, "followUpOff"));
    EXPECT_EQ(entries(*menu).size(), 7);  // the header and six delays

    entry(*menu, "followUp3")->trigger();
    EXPECT_EQ(view->session().followUpDays(), 3);
    EXPECT_EQ(menu->text(), qtTrId("followup.chosen ").arg(3));
    EXPECT_TRUE(entry(*menu, "followUp3")->isChecked());
    EXPECT_TRUE(entry(*menu, "followUpOff"));

    entry(*menu, "followUp7")->trigger();
    EXPECT_FALSE(entry(*menu, "followUp3")->isChecked());
    EXPECT_TRUE(entry(*menu, "followUp7")->isChecked());
    // Choosing the checked delay a second time clears it, so the session goes back to having no
    // follow-up.
    entry(*menu, "followUp7")->trigger();
    EXPECT_EQ(view->session().followUpDays(), std::nullopt);

    entry(*menu, "followUp1")->trigger();
    // One day has a text of its own, because the general text with a number would not suit the
    // singular.
    EXPECT_EQ(menu->text(), qtTrId("followup.chosen.one"));
    entry(*menu, "followUpOff")->trigger();
    EXPECT_EQ(menu->text(), qtTrId("followup.menu"));
}

TEST_F(SchedulingViewsTest, ASendLaterChoiceInTheComposeFooterQueuesTheSendAtThatTime)
{
    ComposeView* view = compose();
    ASSERT_TRUE(view);
    auto* menu = view->footer()->findChild<SendLaterMenu*>("sendLaterMenu");
    ASSERT_TRUE(menu);
    const QList<QAction*> shown = entries(*menu);
    // An IMAP account: this computer holds the message.
    EXPECT_EQ(shown.front()->text(), qtTrId("scheduled.mode.local"));
    // Computed from the same clock and calendar as the test expects the menu to use. That clock
    // moves only when a test advances it, so the times can be compared exactly.
    const std::vector<SendLaterPreset> presets = SendLaterPreset::all(clock->now(), ZonedCalendar::current());
    ASSERT_FALSE(presets.empty());
    // The two extra entries are the line at the top saying who holds the message and the one for a
    // custom time.
    EXPECT_EQ(shown.size(), static_cast<qsizetype>(presets.size() + 2));

    // A guarded pointer, since the window may be deleted once the send is queued. It then turns
    // null, and the last check accepts either a deleted or a hidden window.
    QPointer<QWidget> window = view->window();
    entry(*menu, "scheduled.tomorrowMorning")->trigger();
    ASSERT_TRUE(testing::processEventsUntil([&] { return !scheduled().empty(); }, 10s));
    // This relies on tomorrow morning being the first preset at the fixture's time.
    EXPECT_EQ(scheduled().front().sendAt, presets.front().date);
    EXPECT_EQ(scheduled().front().subject, "Offert");
    EXPECT_TRUE(testing::processEventsUntil([&] { return window.isNull() || !window->isVisible(); }, 5s));
}

TEST_F(SchedulingViewsTest, TheCustomTimeOpensOnTomorrowMorningAndATimeTooSoonStaysInTheWindow)
{
    ComposeView* view = compose();
    ASSERT_TRUE(view);
    auto* menu = view->footer()->findChild<SendLaterMenu*>("sendLaterMenu");
    entry(*menu, "scheduled.custom")->trigger();
    auto* sheet = view->window()->findChild<DateTimePickerSheet*>();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->date(), SendLaterPreset::pickerStart(clock->now(), ZonedCalendar::current()));
    ASSERT_TRUE(sheet->note());
    EXPECT_EQ(sheet->note()->text(), qtTrId("scheduled.mode.local.long"));
    EXPECT_TRUE(sheet->findChild<QLabel*>("exclamationmark.triangle"));
    // Closes the picker without a choice, so that the attempt below goes straight through
    // sendAt().
    sheet->reject();

    // Ahead of now but inside the undo window: refused where the user can see it.
    EXPECT_FALSE(view->sendAt(clock->now() + 1s));
    EXPECT_EQ(view->session().errorKey(), "compose.error.schedulePast");
    EXPECT_TRUE(view->window()->isVisible());
    // Gives any queued work a chance to run first, so the empty list shows that nothing was
    // scheduled, not merely that nothing had arrived yet.
    testing::processPendingEvents();
    EXPECT_TRUE(scheduled().empty());
}

TEST_F(SchedulingViewsTest, ScheduledListShowsEverySendAndActsOnIt)
{
    ScheduledView list(*model);
    list.resize(420, 520);
    list.show();
    testing::processPendingEvents();
    EXPECT_TRUE(list.showsPlaceholder());

    const TimePoint soon = clock->now() + 2h;
    // The later send is queued first, so the order checked below can only come from sorting by
    // time and not from the order of insertion.
    queueScheduled("Offert", soon + 1h);
    queueScheduled("", soon);
    ASSERT_TRUE(testing::processEventsUntil([&] { return list.rows().size() == 2; }, 10s));
    EXPECT_FALSE(list.showsPlaceholder());
    // Earliest first; a queued send offers all three buttons.
    EXPECT_EQ(list.items().front().sendAt, soon);
    ScheduledRow* first = list.rows().front();
    EXPECT_EQ(first->findChild<QLabel*>("subject")->text(), qtTrId("reader.noSubject"));
    EXPECT_EQ(first->findChild<QLabel*>("recipients")->text(), "Bo Ek");
    // Stops the test if a button is missing, because they are clicked below.
    ASSERT_TRUE(first->sendNowButton() && first->rescheduleButton() && first->cancelButton());

    // Reschedule opens on the current time and moves the send.
    first->rescheduleButton()->click();
    auto* sheet = list.findChild<DateTimePickerSheet*>();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->date(), soon);
    // Far enough ahead to swap the rows. With soon at 12:00, Offert is due at 13:00 and this send
    // moves to 15:00, so it becomes the last item.
    const TimePoint moved = std::chrono::floor<std::chrono::minutes>(soon) + 3h;
    sheet->setDate(moved);
    sheet->confirmButton()->click();
    ASSERT_TRUE(testing::processEventsUntil([&] { return list.items().back().sendAt == moved; }, 10s));

    // Send now makes it an ordinary send: it leaves the list.
    list.rows().front()->sendNowButton()->click();
    ASSERT_TRUE(testing::processEventsUntil([&] { return list.rows().size() == 1; }, 10s));
    EXPECT_EQ(list.items().front().sendAt, moved);
    EXPECT_NE(list.items().front().subject, "Offert");
}

TEST_F(SchedulingViewsTest, ProviderHeldSendsOfferOnlyCancel)
{
    const std::int64_t work = addAccount("me@company.com", AccountKind::graph, "nonesuch");
    settle();
    MIME::OutgoingMessage outgoing;
    outgoing.messageId = "<held@company.com>";
    outgoing.subject = "Held";
    outgoing.scheduledAt = clock->now() + 1h;
    // Records the send as already held by the provider, so the test needs no server.
    ScheduledSendStore(*store).recordProviderScheduled(work, outgoing, "ref", clock->now());

    ScheduledView list(*model);
    list.show();
    ASSERT_TRUE(testing::processEventsUntil([&] { return list.rows().size() == 1; }, 10s));
    ScheduledRow* row = list.rows().front();
    // Buttons that do not apply are not created at all, so the row returns null for them.
    EXPECT_FALSE(row->sendNowButton());
    EXPECT_FALSE(row->rescheduleButton());
    EXPECT_TRUE(row->cancelButton());
    EXPECT_EQ(row->findChild<QLabel*>("status")->text(), qtTrId("scheduled.mode.provider"));
}

TEST_F(SchedulingViewsTest, CancellingAQueuedSendReopensItsDraftAndTheColumnFollowsTheSelection)
{
    ApplicationWindows windows(*model, [] {});
    auto* column = windows.mainWindow().findChild<ContentColumn*>();
    ASSERT_TRUE(column);
    EXPECT_NE(column->currentWidget(), column->scheduled());
    // Sets the selection on the model, not by a click in the sidebar, to show that the column
    // follows the model.
    model->list().setSelection(MailboxSelection::scheduled());
    testing::processPendingEvents();
    EXPECT_EQ(column->currentWidget(), column->scheduled());
    EXPECT_EQ(column->title(), qtTrId("sidebar.scheduled"));

    const std::int64_t draftId = queueScheduled("Offert", clock->now() + 2h);
    windows.mainWindow().show();
    ScheduledView* list = column->scheduled();
    ASSERT_TRUE(testing::processEventsUntil([&] { return list->rows().size() == 1; }, 10s));
    list->rows().front()->cancelButton()->click();
    // The placeholder comes back once the cancelled send, the only one, has left the list.
    ASSERT_TRUE(testing::processEventsUntil([&] { return list->showsPlaceholder(); }, 10s));
    ASSERT_TRUE(testing::processEventsUntil(
        [&] {
            // The window's content can exist before its view does, so both are needed before the
            // draft counts as open.
            auto* content = windows.registry().openCompose(draftId)->findChild<ComposeWindow*>();
            return content && content->view();
        },
        10s));
    // Cancelling makes the draft editable again instead of leaving it as a queued send.
    EXPECT_EQ(DraftStore(*store).draft(draftId)->state, Draft::State::editing);
}

TEST_F(SchedulingViewsTest, ScreenshotsInEnglishAndSwedish)
{
    // The two sends are stored once, ahead of the loop, so both languages picture the same list:
    // one held by this computer and one by the provider. Nothing in the loop sends, so the count
    // stays at two.
    queueScheduled("Offert till Exempel AB", clock->now() + 26h);
    const std::int64_t work = addAccount("me@company.com", AccountKind::graph, "purple");
    settle();
    MIME::OutgoingMessage outgoing;
    outgoing.messageId = "<held@company.com>";
    outgoing.subject = "Kvartalsrapport";
    outgoing.to = {{std::string("Cecilia Berg"), "cecilia@example.org"}};
    outgoing.scheduledAt = clock->now() + 50h;
    ScheduledSendStore(*store).recordProviderScheduled(work, outgoing, "ref", clock->now());

    for (const char* language : {"en", "sv"}) {
        const Translations::LanguageOverride override(QString::fromLatin1(language));
        // A default-constructed QLocale takes on the current default, which is put back at the end
        // of the pass.
        const QLocale before;
        // The override above only concerns translated texts. Formats such as dates follow QLocale,
        // so its default is switched to match.
        QLocale::setDefault(QString::fromLatin1(language) == "sv" ? QLocale(QLocale::Swedish, QLocale::Sweden)
                                                                   : QLocale(QLocale::English, QLocale::UnitedKingdom));
        const std::string suffix = std::string("-") + language;
        ComposeView* view = compose();
        ASSERT_TRUE(view);
        auto* followUp = view->footer()->findChild<FollowUpMenu*>("followUpMenu");
        // Chosen before the shots so that they show the footer with a delay set and the menu with
        // a checked entry and the one that turns it off.
        entry(*followUp, "followUp3")->trigger();
        testing::saveShot(*view->window(), ("scheduling-compose" + suffix).c_str());
        shootMenu(*followUp, "scheduling-followup-menu" + suffix);
        auto* sendLater = view->footer()->findChild<SendLaterMenu*>("sendLaterMenu");
        shootMenu(*sendLater, "scheduling-send-later-menu" + suffix);
        sendLater->showPicker();
        auto* sheet = view->window()->findChild<DateTimePickerSheet*>();
        ASSERT_TRUE(sheet);
        testing::saveShot(*sheet, ("scheduling-picker" + suffix).c_str());
        sheet->reject();
        // Closes this pass's compose window, as the next language opens a new one of its own.
        view->window()->close();

        // Built anew in each pass, after language and locale are set, so that its texts are made
        // in that language.
        ScheduledView list(*model);
        list.resize(420, 360);
        list.show();
        ASSERT_TRUE(testing::processEventsUntil([&] { return list.rows().size() == 2; }, 10s));
        testing::saveShot(list, ("scheduling-list" + suffix).c_str());
        QLocale::setDefault(before);
    }
}

}  // namespace
}  // namespace corvane
