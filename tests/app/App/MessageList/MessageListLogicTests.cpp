// The message list's logic without widgets: title, empty states, account mark, date column,
// rows kept by id and the feed's generations.
#include "App/DragPayload.h"
#include "App/MessageList/MessageListFeed.h"
#include "App/MessageList/MessageListModel.h"
#include "App/MessageList/MessageListPresentation.h"
#include "App/MessageList/MessageRow.h"
#include "App/Translations.h"
#include "ManualClock.h"
#include "QtEventLoop.h"

#include <QCoreApplication>
#include <QMimeData>
#include <QSignalSpy>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace corvane {
namespace {

namespace Presentation = MessageListPresentation;

// The English texts, so keys with arguments take them.
void translate()
{
    // The application object has to exist before the translations are installed on it, as
    // instance() is null until then.
    testing::ensureApplication();
    // A static initialiser runs once per process, so however many tests call this, the
    // translations are installed a single time. They stay in place for the tests that run
    // afterwards.
    static const bool installed = [] {
        Translations::install(*QCoreApplication::instance(), QLocale(QStringLiteral("en_GB")));
        return true;
    }();
    (void)installed;
}
using Kind = MailboxSelection::Kind;

std::vector<AccountTree> trees()
{
    AccountTree tree;
    tree.account.id = 1;
    tree.mailboxes.emplace_back(11, 1, "INBOX", "INBOX", "INBOX", MailboxRole::inbox);
    // The last text differs from the name, so a title that took it would read "Work/Projects" and
    // fail the cases that expect "Projects".
    tree.mailboxes.emplace_back(12, 1, "Projects", "Projects", "Work/Projects");
    // A mailbox without an id can match no selection; looking up a title has to pass over it.
    tree.mailboxes.emplace_back(std::nullopt, 1, "Unsaved", "Unsaved");
    return {tree};
}

TEST(MessageListPresentationTest, TitleTakesTheFirstRuleThatApplies)
{
    // The order of the rules is: a search that is not blank, then the contact's address just as
    // given, then the mailbox. A mailbox with a role takes the translated name and one without
    // takes its own. What cannot be found, or no selection, ends at the unified inbox. Expected
    // texts go through qtTrId like the real ones, so they agree whether or not the translations
    // are installed.
    const struct {
        std::optional<MailboxSelection> selection;
        QString search;
        QString title;
    } cases[] = {
        {MailboxSelection::mailbox(12), QStringLiteral("invoice"), qtTrId("search.title")},
        // Spaces and tabs alone are no search; a line break is not trimmed.
        {MailboxSelection::mailbox(12), QStringLiteral("  \t "), QStringLiteral("Projects")},
        {MailboxSelection::mailbox(12), QStringLiteral("\n"), qtTrId("search.title")},
        {MailboxSelection::contact("Ann@Example.org"), {}, QStringLiteral("Ann@Example.org")},
        {MailboxSelection::mailbox(11), {}, qtTrId("mailbox.inbox")},
        {MailboxSelection::favorite(12), {}, QStringLiteral("Projects")},
        // A favourite whose mailbox is gone from the trees.
        {MailboxSelection::favorite(99), {}, qtTrId("sidebar.unifiedInbox")},
        {MailboxSelection::snoozed(), {}, qtTrId("sidebar.snoozed")},
        {MailboxSelection::scheduled(), {}, qtTrId("sidebar.scheduled")},
        {MailboxSelection::screener(), {}, qtTrId("sidebar.screener")},
        {MailboxSelection::flagged(), {}, qtTrId("sidebar.flagged")},
        {MailboxSelection::allDrafts(), {}, qtTrId("sidebar.allDrafts")},
        {MailboxSelection::allSent(), {}, qtTrId("sidebar.allSent")},
        {MailboxSelection::unifiedInbox(), {}, qtTrId("sidebar.unifiedInbox")},
        {std::nullopt, {}, qtTrId("sidebar.unifiedInbox")},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(Presentation::title(testCase.selection, testCase.search, trees()), testCase.title)
            << testCase.title.toStdString();
    }
}

TEST(MessageListPresentationTest, OverlayShowsOnlyOnceAnsweredAndTellsAFailureFromAnEmptyList)
{
    using Load = Presentation::Load;
    using Overlay = Presentation::Overlay;
    const std::optional<MailboxSelection> inbox = MailboxSelection::mailbox(11);
    // Nothing is laid over the list while the answer is pending or when it has rows. A failure
    // comes before the search and the selection, so a failed search shows the error and not "no
    // results". After that a search that is not blank gives "no results", a missing selection "no
    // selection", and the rest count as empty.
    const struct {
        Load load;
        bool hasRows;
        std::optional<MailboxSelection> selection;
        QString search;
        Overlay overlay;
    } cases[] = {
        {Load::pending, false, inbox, {}, Overlay::none},
        {Load::pending, false, std::nullopt, QStringLiteral("x"), Overlay::none},
        {Load::delivered, true, inbox, QStringLiteral("x"), Overlay::none},
        {Load::delivered, false, inbox, QStringLiteral("x"), Overlay::noResults},
        {Load::delivered, false, std::nullopt, QStringLiteral("x"), Overlay::noResults},
        {Load::delivered, false, std::nullopt, QStringLiteral("   "), Overlay::noSelection},
        {Load::delivered, false, inbox, QStringLiteral("   "), Overlay::empty},
        {Load::delivered, false, MailboxSelection::flagged(), {}, Overlay::empty},
        {Load::failed, false, inbox, {}, Overlay::error},
        {Load::failed, false, inbox, QStringLiteral("x"), Overlay::error},
        {Load::failed, false, std::nullopt, {}, Overlay::error},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(Presentation::overlay(testCase.load, testCase.hasRows, testCase.selection, testCase.search),
            testCase.overlay)
            << int(testCase.load) << " " << testCase.hasRows << " " << testCase.search.toStdString();
    }
    EXPECT_EQ(Presentation::content(Overlay::error).title, qtTrId("list.error.title"));
    // A failed load must not read like an empty mailbox, or the user would believe there is no
    // mail.
    EXPECT_NE(Presentation::content(Overlay::error).title, Presentation::content(Overlay::empty).title);
    EXPECT_EQ(Presentation::content(Overlay::noResults).description, qtTrId("search.noResults.description"));
    EXPECT_TRUE(Presentation::content(Overlay::noSelection).description.isEmpty());
}

TEST(MessageListPresentationTest, AccountMarkAlwaysOrWhereRowsMayComeFromSeveralAccounts)
{
    // These views can mix messages from several accounts, and so can no selection, which shows the
    // unified inbox.
    const std::optional<MailboxSelection> combinedViews[] = {std::nullopt, MailboxSelection::unifiedInbox(),
        MailboxSelection::flagged(), MailboxSelection::snoozed(), MailboxSelection::screener(),
        MailboxSelection::allDrafts(), MailboxSelection::allSent(), MailboxSelection::contact("a@example.org")};
    for (const auto& selection : combinedViews) {
        EXPECT_TRUE(Presentation::showAccount(QStringLiteral("combined"), selection, {}));
    }
    // One mailbox has one account, so the mark would repeat the same name on every row. A real
    // search changes that, because it reaches past the mailbox; spaces and tabs alone are no
    // search here either.
    for (const auto& selection : {MailboxSelection::mailbox(11), MailboxSelection::favorite(12)}) {
        EXPECT_TRUE(Presentation::showAccount(QStringLiteral("always"), selection, {}));
        EXPECT_FALSE(Presentation::showAccount(QStringLiteral("combined"), selection, {}));
        EXPECT_FALSE(Presentation::showAccount(QStringLiteral("combined"), selection, QStringLiteral(" \t")));
        EXPECT_TRUE(Presentation::showAccount(QStringLiteral("combined"), selection, QStringLiteral("anna")));
        // Only "always" is always; any other value behaves as "combined".
        EXPECT_FALSE(Presentation::showAccount(QStringLiteral("Always"), selection, {}));
    }
}

QDateTime at(const QTimeZone& zone, int year, int month, int day, int hour, int minute)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute), zone);
}

TEST(MessageRowTest, DateColumnShowsTheTimeTodayAndDayAndMonthOtherwiseInTheLocalesForm)
{
    const QTimeZone zone("Europe/Stockholm");
    // Without time zone data on the machine the zone is invalid, and the dates below would mean
    // nothing.
    ASSERT_TRUE(zone.isValid());
    // Fixed at 14:07 so that the cases can lie both before and after it on the same day.
    const QDateTime now = at(zone, 2026, 3, 5, 14, 7);
    const struct {
        const char* what;
        QDateTime date;
        QString gb;
        QString us;
        QString sv;
    } cases[] = {
        {"today", at(zone, 2026, 3, 5, 9, 5), "09:05", "9:05 AM", "09:05"},
        {"this afternoon", at(zone, 2026, 3, 5, 16, 30), "16:30", "4:30 PM", "16:30"},
        // Still the 4th in UTC, already today where the list is shown.
        {"just after midnight", at(zone, 2026, 3, 5, 0, 30).toTimeZone(QTimeZone::utc()), "00:30", "12:30 AM", "00:30"},
        {"yesterday", at(zone, 2026, 3, 4, 23, 59), "4 Mar", "Mar 4", "4 mars"},
        {"last year", at(zone, 2025, 12, 24, 10, 0), "24 Dec", "Dec 24", "24 dec."},
        {"future", at(zone, 2026, 7, 1, 8, 0), "1 Jul", "Jul 1", "1 juli"},
    };
    for (const auto& testCase : cases) {
        // Today is a calendar day in the zone of now, not the last 24 hours: 16:30 later the same
        // day gives a time, while 23:59 the evening before gives a date. 00:30 in Stockholm is
        // 23:30 on the 4th in UTC, so the date has to be converted before the days are compared.
        // The year is left out, even for last December.
        EXPECT_EQ(MessageRow::dateText(testCase.date, now, QLocale(QStringLiteral("en_GB"))), testCase.gb)
            << testCase.what;
        EXPECT_EQ(MessageRow::dateText(testCase.date, now, QLocale(QStringLiteral("en_US"))), testCase.us)
            << testCase.what;
        EXPECT_EQ(MessageRow::dateText(testCase.date, now, QLocale(QStringLiteral("sv_SE"))), testCase.sv)
            << testCase.what;
    }
    // Hour and minute in every locale, also the C locale, whose short time format has seconds.
    for (const QLocale& locale : {QLocale::c(), QLocale(QStringLiteral("de_DE")), QLocale(QStringLiteral("fi_FI"))}) {
        const QString today = MessageRow::dateText(at(zone, 2026, 3, 5, 19, 20), now, locale);
        // Finnish writes the time with a full stop, so both forms are accepted; what matters is
        // that no seconds follow.
        EXPECT_TRUE(today == QStringLiteral("19:20") || today == QStringLiteral("19.20")) << today.toStdString();
        const QString snoozed = MessageRow::snoozeText(at(zone, 2026, 3, 9, 8, 0), locale);
        EXPECT_TRUE(snoozed.endsWith(QStringLiteral(" 08:00")) || snoozed.endsWith(QStringLiteral(" 8.00")))
            << snoozed.toStdString();
    }
    const QLocale us(QStringLiteral("en_US"));
    EXPECT_EQ(MessageRow::snoozeText(at(zone, 2026, 3, 9, 8, 0), us), QStringLiteral("Mon Mar 9 8:00 AM"));
    // This form carries the year, which the date column leaves out.
    EXPECT_EQ(MessageRow::abbreviatedDate(at(zone, 2026, 3, 9, 8, 0), us), QStringLiteral("Mar 9, 2026"));
    EXPECT_EQ(MessageRow::abbreviatedDate(at(zone, 2026, 3, 9, 8, 0), QLocale(QStringLiteral("sv_SE"))),
        QStringLiteral("9 mars 2026"));
}

TEST(MessageRowTest, BadgesKeepTheirOrderAndTheRowReadsAsOneElement)
{
    translate();
    const QTimeZone zone("Europe/Stockholm");
    const QDateTime now = at(zone, 2026, 3, 5, 14, 7);
    // The subject is left empty on purpose, so the spoken text has to fall back to the "no
    // subject" wording.
    MessageSummary message{.id = 1,
        .accountName = "Work",
        .senderDisplay = "Anna",
        .snippet = "See you",
        .date = std::chrono::system_clock::from_time_t(at(zone, 2026, 3, 5, 9, 5).toSecsSinceEpoch()),
        .isSeen = false,
        .isFlagged = true,
        .hasAttachments = true,
        .returnedFromSnooze = true,
        .followUpSentAt = std::chrono::system_clock::from_time_t(at(zone, 2026, 3, 1, 9, 0).toSecsSinceEpoch())};
    using Badge = MessageRow::Badge;
    // A set followUpSentAt is what gives the "no reply" badge. The order is fixed, and the spoken
    // text below follows the same one.
    EXPECT_EQ(MessageRow::badges(message),
        (std::vector{Badge::attachment, Badge::flagged, Badge::noReply, Badge::returnedFromSnooze}));
    EXPECT_TRUE(MessageRow::badges(MessageSummary{}).empty());

    const QLocale gb(QStringLiteral("en_GB"));
    // Spoken order is sender, badges, date, subject, snippet and account. The account comes last
    // and is there because the second argument asks for it.
    EXPECT_EQ(MessageRow::accessibleText(message, true, now, gb),
        QStringList({"Anna", qtTrId("row.attachment"), qtTrId("row.flagged"),
                        qtTrId("row.noReply.help ").arg("1 Mar 2026"), qtTrId("row.returnedFromSnooze"), "09:05",
                        qtTrId("reader.noSubject"), "See you", qtTrId("row.account ").arg("Work")})
            .join(", "));
    // Being unread is given as the element's value and not in its text; a read message has an
    // empty value.
    EXPECT_EQ(MessageRow::accessibleValue(message), qtTrId("row.unread"));
    message.isSeen = true;
    EXPECT_TRUE(MessageRow::accessibleValue(message).isEmpty());

    // The snooze time stands in for the date; no account line without a name or when not asked.
    message.snoozedUntil = std::chrono::system_clock::from_time_t(at(zone, 2026, 3, 9, 8, 0).toSecsSinceEpoch());
    EXPECT_EQ(MessageRow::dateLabel(message, now, gb), qtTrId("row.snoozedUntil ").arg("9 Mar 2026 08:00"));
    // The line needs both the request and a name: here the name is there but not asked for, and
    // further down it is asked for but empty.
    EXPECT_FALSE(MessageRow::showsAccountLine(message, false));
    message.accountName.clear();
    EXPECT_FALSE(MessageRow::showsAccountLine(message, true));
}

MessageSummary row(std::int64_t id, std::string subject = "s")
{
    return MessageSummary{.id = id, .subject = std::move(subject)};
}

std::vector<std::int64_t> idsOf(const MessageListModel& model)
{
    return model.ids();
}

TEST(MessageListModelTest, UpdateByIdKeepsPersistentIndexesAndNeverResets)
{
    testing::ensureApplication();
    MessageListModel model;
    // Filled before the spies exist, so the first insertion is not counted among their signals.
    model.update({row(1), row(2), row(3), row(4), row(5)});
    // Persistent indexes follow a row as it moves and turn invalid when it is removed, which is
    // how a view keeps its selection and current row. A model reset would invalidate all three.
    const QPersistentModelIndex two = model.index(1);
    const QPersistentModelIndex four = model.index(3);
    const QPersistentModelIndex five = model.index(4);
    QSignalSpy resets(&model, &QAbstractItemModel::modelAboutToBeReset);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    // 2 goes, 5 moves to the top, 6 is new, 3 changes its subject; a repeated id keeps its first row.
    model.update({row(5), row(1), row(4), row(6), row(3, "new"), row(4, "repeat")});
    // The second row for id 4 is dropped, subject and all. Id 4 moves from row 3 to row 2 and id 5
    // from row 4 to row 0, and their persistent indexes show it.
    EXPECT_EQ(idsOf(model), (std::vector<std::int64_t>{5, 1, 4, 6, 3}));
    EXPECT_EQ(resets.count(), 0);
    EXPECT_FALSE(two.isValid());
    EXPECT_EQ(four.row(), 2);
    EXPECT_EQ(five.row(), 0);
    EXPECT_EQ(model.idAt(four), 4);
    // One signal, for id 3 at row 4 with its new subject. Moved rows send none, and the dropped
    // repeat does not count as a change to id 4.
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.front().front().value<QModelIndex>().row(), 4);
    EXPECT_EQ(model.data(model.index(4)).toString(), QStringLiteral("new"));

    // An equal value changes nothing.
    model.update({row(5), row(1), row(4), row(6), row(3, "new")});
    EXPECT_EQ(changed.count(), 1);
    // Emptying the list removes its rows one way or another, but must not do so by a reset.
    model.update({});
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(resets.count(), 0);
}

TEST(MessageListModelTest, SelectionRulesForDragsMenusAndPruning)
{
    testing::ensureApplication();
    MessageListModel model;
    // The ids are out of numeric order so that list order and the sorted order of a set give
    // different results.
    model.update({row(30), row(10), row(20), row(40)});
    // A selected row stands for the selection in list order; an unselected one for itself.
    EXPECT_EQ(model.targetIds(20, {20, 30}), (std::vector<std::int64_t>{30, 20}));
    EXPECT_EQ(model.targetIds(40, {20, 30}), (std::vector<std::int64_t>{40}));

    // No value means there is nothing to prune and the selection can be left alone; an empty
    // selection counts as that too. With 99 gone from the list, the reduced set is returned.
    EXPECT_EQ(model.pruned({20, 30}), std::nullopt);
    EXPECT_EQ(model.pruned({}), std::nullopt);
    EXPECT_EQ(model.pruned({20, 99}), (std::set<std::int64_t>{20}));

    // The caller owns what mimeData returns. The indexes are given as rows 3, 0 and 3, and the
    // payload comes out in row order without the repeat: 30, then 40.
    const std::unique_ptr<QMimeData> data(model.mimeData({model.index(3), model.index(0), model.index(3)}));
    EXPECT_EQ(data->text(), QStringLiteral("corvane-messages:30,40"));
    EXPECT_TRUE(data->hasFormat(QString::fromLatin1(DragPayload::mimeType)));
}

TEST(MessageListFeedTest, OnlyTheCurrentQueryReachesTheList)
{
    testing::ensureApplication();
    const auto clock = std::make_shared<testing::ManualClock>();
    std::vector<QString> asked;
    // The row's id is the length of the search text, so the rows tell which query they came from:
    // "ab" gives id 2 and "ab " gives id 3.
    MessageListFeed feed([&](const std::optional<MailboxSelection>&, const QString& search) {
        asked.push_back(search);
        return LiveQuery<MessageListFeed::Rows>::fixed({row(search.size())}, clock, "meddelandelistan");
    });
    QSignalSpy arrived(&feed, &MessageListFeed::rowsArrived);
    QSignalSpy failed(&feed, &MessageListFeed::failed);

    const std::optional<MailboxSelection> inbox = MailboxSelection::mailbox(11);
    EXPECT_TRUE(feed.follow({inbox, QStringLiteral("ab")}));
    // Kept so that the test can later deliver a late answer under the replaced generation.
    const std::uint64_t first = feed.generation();
    // Following the same request again starts no new query, so the factory is not asked a third
    // time.
    EXPECT_FALSE(feed.follow({inbox, QStringLiteral("ab")}));
    // A blank more is another query, even though it searches the same.
    EXPECT_TRUE(feed.follow({inbox, QStringLiteral("ab ")}));
    EXPECT_EQ(asked, (std::vector<QString>{"ab", "ab "}));

    // The first run's value was posted before it was replaced: it never arrives.
    testing::processPendingEvents();
    // Values come through the event loop, so both queries were started before either could arrive.
    // Just the row with id 3 gets through.
    ASSERT_EQ(arrived.count(), 1);
    EXPECT_EQ(arrived.front().front().value<MessageListFeed::Rows>(), (MessageListFeed::Rows{row(3)}));

    // A late value and a late failure are both dropped, or an old query could overwrite the list
    // or show an error for a view the user has left.
    feed.deliver(first, MessageListFeed::Rows{row(1)});
    feed.deliver(first, std::nullopt);
    EXPECT_EQ(arrived.count(), 1);
    EXPECT_EQ(failed.count(), 0);
    // Under the current generation, an empty value is how a failed read is reported.
    feed.deliver(feed.generation(), std::nullopt);
    EXPECT_EQ(failed.count(), 1);

    // Without an open database there is nothing to observe.
    MessageListFeed closed([](const std::optional<MailboxSelection>&, const QString&) { return nullptr; });
    closed.follow({inbox, {}});
    // The factory returned null, and the feed must accept that without starting anything.
    EXPECT_FALSE(closed.isObserving());
}

}  // namespace
}  // namespace corvane
