/*
 * Drives a complete AppModel against a real database in a temporary folder, with a fake network,
 * an in-memory secret store and a clock that the tests advance by hand. A test builds the model
 * from environment(), starts it and waits for the open, because store() is only filled from a
 * ready state. It then writes through the store classes or raw SQL, calls settle() so the commits
 * reach the model, and checks the sidebar, lists, reads or notices. The environment's callbacks
 * read the fixture's own members, so a test steers or counts what the model asks for by changing
 * or reading those.
 */
#include "App/AppEnvironment.h"
#include "App/AppModel.h"
#include "Database/Connection.h"
#include "Database/DatabaseOpenError.h"
#include "FakeEngine.h"
#include "FakeNetworkStatus.h"
#include "InMemorySecretStore.h"
#include "Ingestion/Ingestion.h"
#include "ManualClock.h"
#include "QtEventLoop.h"
#include "Queue/QueueStore.h"
#include "Storage/AccountStore.h"
#include "Storage/MessageStore.h"
#include "Storage/Schema.h"
#include "TemporaryDirectory.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace corvane::testing {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using Phase = Observation::Phase;

class AppModelTest : public ::testing::Test {
protected:
    // Results reach the model as queued Qt events, so an application object has to exist before
    // the first test runs.
    static void SetUpTestSuite() { ensureApplication(); }

    // The callbacks capture the fixture instead of copying its members, so changes to defaults,
    // buildEngine or dataLookupsAvailable also reach a model that is already built. Calling this
    // again gives another model the same location, and so the same database.
    AppEnvironment environment()
    {
        return AppEnvironment{
            .dataLocation =
                [this] {
                    // Counted before the check, so a failed lookup counts too. With
                    // dataLookupsAvailable at 1, the first lookup passes (1 > 1 is false) and the
                    // second throws (2 > 1).
                    ++dataLookups;
                    if (dataLookups > dataLookupsAvailable) {
                        throw std::runtime_error("no data folder");
                    }
                    return location;
                },
            .openDatabase =
                [this](const StorageLocation& at) {
                    // Counted before the open, so an attempt that throws is counted as well.
                    ++opens;
                    return AppDatabase::open(at, *clock);
                },
            .attachmentCache = [this] { return std::optional(cache); },
            .userDefault =
                [this](const QString& key) {
                    // A missing key gives an invalid QVariant, which tells an unset preference
                    // apart from one set to an empty text.
                    const auto found = defaults.find(key);
                    return found == defaults.end() ? QVariant() : found->second;
                },
            .clock = clock,
            .services = {.network = network,
                .buildEngine
                = [this](
                      const ProviderEngines::Request& request) { return buildEngine ? buildEngine(request) : nullptr; },
                .secrets = secrets,
                .clock = clock},
        };
    }

    // Builds the model, starts it and keeps its store for the helpers below. Tests that expect a
    // failed start, or look at the model before it is ready, build it themselves.
    AppModel& startModel()
    {
        model = std::make_unique<AppModel>(environment());
        model->start();
        waitForStart();
        EXPECT_EQ(model->context().state().kind(), AppModel::State::Kind::ready);
        // The check above does not end the test, so the pointer is tested before it is followed.
        // If the start failed, opened stays empty and store() must not be called.
        if (const MailStore* ready = model->context().state().store()) {
            opened = *ready;
        }
        return *model;
    }

    // The open on the model's worker has finished and its result has reached the state.
    void waitForStart()
    {
        EXPECT_TRUE(
            processEventsUntil([&] { return model->context().state().kind() != AppModel::State::Kind::loading; }));
    }

    // The store the started model opened, also while its state is failed.
    MailStore store() const { return *opened; }

    // Every commit so far has reached the model and its queries.
    void settle()
    {
        // The order matters: the wait lets the observations finish their reads, and the event run
        // then delivers what they posted. The other way round, the last results would still sit in
        // the event queue.
        store().database()->reader().waitForObservations();
        processPendingEvents();
    }

    // Waits for the query to leave its loading phase and returns its value, or a default Value
    // when it has none. The checks are EXPECT because ASSERT only works in functions returning
    // void, so a null query is reported but still followed; callers must pass a real one.
    template <class Value>
    static Value firstValue(const std::unique_ptr<LiveQuery<Value>>& query)
    {
        EXPECT_TRUE(query);
        EXPECT_TRUE(processEventsUntil([&] { return query->phase() != Phase::loading; }));
        EXPECT_EQ(query->phase(), Phase::ready) << query->failure().toStdString();
        return query->value().value_or(Value{});
    }

    // The account is saved without an id, and the id is taken from the record that save returns.
    std::int64_t addAccount(const std::string& email, AccountKind kind = AccountKind::imap,
        AccountStatus status = AccountStatus::active, const std::string& color = "teal")
    {
        return *AccountStore(store())
                    .save(Account{.kind = kind,
                        .email = email,
                        .displayName = "",
                        .color = color,
                        .status = status,
                        .createdAt = clock->now()})
                    .id;
    }

    // Without a remoteId one is derived from the path, so "INBOX" becomes "remote-INBOX". Two
    // accounts can therefore have mailboxes with the same remote id.
    std::int64_t addMailbox(std::int64_t accountId, const std::string& path, MailboxRole role = MailboxRole::custom,
        std::string remoteId = "")
    {
        return *AccountStore(store())
                    .save(Mailbox(
                        std::nullopt, accountId, remoteId.empty() ? "remote-" + path : remoteId, path, path, role))
                    .id;
    }

    // Inserts count messages in one batch and returns their ids. The running number is added to
    // the subject, so the first message with subject "Agenda" is stored as "Agenda 1".
    std::vector<std::int64_t> addMessages(
        std::int64_t accountId, std::int64_t mailboxId, const std::string& subject, int count)
    {
        std::vector<MessageStore::BatchItem> items;
        for (int index = 0; index < count; ++index) {
            // The counter belongs to the fixture and does not restart per call, so remote ids and
            // message id headers stay distinct across mailboxes and accounts.
            const std::string number = std::to_string(++messageCounter);
            // The date goes back one minute per number: message 1 is one minute older than the
            // clock, message 510 is 510 minutes older. No two messages share a date, and later
            // ones are older.
            Message message{.accountId = accountId,
                .remoteId = "r" + number,
                .messageIdHeader = "<m" + number + "@example.org>",
                .subject = subject + " " + number,
                .fromName = "Sender",
                .fromAddr = "sender@example.org",
                .date = clock->now() - std::chrono::minutes(messageCounter)};
            // The search document repeats the stored subject and sender, so a search for a subject
            // word can find the message.
            items.push_back(MessageStore::BatchItem{.message = std::move(message),
                .mailboxIds = {mailboxId},
                .document = SearchDocument(subject + " " + number, "Sender sender@example.org", "", "", "")});
        }
        return MessageStore(store()).insertBatch(items);
    }

    std::int64_t addMessage(std::int64_t accountId, std::int64_t mailboxId, const std::string& subject = "Hello")
    {
        return addMessages(accountId, mailboxId, subject, 1).front();
    }

    // Reaches columns and states that the store classes are not used for here. It goes through the
    // same writer as other commits, so the model's observations notice the change after settle().
    void sql(const std::string& statement)
    {
        store().database()->writer().write([&](Connection& db) { db.execute(statement); });
    }

    // Must stay the first member: location and cache are computed from its path, and members are
    // initialised in the order of their declaration.
    TemporaryDirectory folder;
    StorageLocation location{folder.path() / "data" / "Corvane"};
    fs::path cache = folder.path() / "cache" / "Attachments";
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<FakeNetworkStatus> network = std::make_shared<FakeNetworkStatus>();
    std::shared_ptr<InMemorySecretStore> secrets = std::make_shared<InMemorySecretStore>();
    // While this is empty the environment hands out a null engine, so accounts can be added
    // without anything that syncs them.
    std::function<std::shared_ptr<AccountSyncEngine>(const ProviderEngines::Request&)> buildEngine;
    std::map<QString, QVariant> defaults;
    int opens = 0;
    int dataLookups = 0;
    // High enough that lookups succeed unless a test lowers it: 0 makes the first lookup fail, 1
    // the second.
    int dataLookupsAvailable = 1'000;
    int messageCounter = 0;
    // Declared after the folder, the fakes and the counters, so it is destroyed before them. The
    // environment's callbacks use those members through the fixture for as long as the model
    // lives.
    std::unique_ptr<AppModel> model;
    // A copy taken by startModel(), so the helpers do not depend on the model's current state.
    std::optional<MailStore> opened;
};

// Checks the model before, during and after a start. The three calls of start() must lead to a
// single open and a single state change.
TEST_F(AppModelTest, StartOpensTheDatabaseOnceEmptiesTheAttachmentCacheAndStartsTheServices)
{
    // The cache folder and its file must exist before the start, or finding them gone afterwards
    // would prove nothing.
    fs::create_directories(cache);
    std::ofstream(cache / "left-over.pdf") << "x";
    // A draft folder whose row a discard cut short already deleted.
    const fs::path leftDraft = location.draftsDirectory() / "left";
    fs::create_directories(leftDraft / "1");
    std::ofstream(leftDraft / "1" / "offert.pdf") << "x";
    model = std::make_unique<AppModel>(environment());
    // Before the start the state already reads as loading, there is no mail service, and the reads
    // return a null query instead of an empty one.
    EXPECT_EQ(model->context().state().kind(), AppModel::State::Kind::loading);
    EXPECT_EQ(model->list().selection(), MailboxSelection::unifiedInbox());
    EXPECT_EQ(model->context().mail(), nullptr);
    EXPECT_EQ(model->context().dataDirectory(), std::nullopt);
    EXPECT_FALSE(model->reads().messageSummaries(MailboxSelection::unifiedInbox(), ""));
    EXPECT_FALSE(model->reads().messageDetail(1));
    EXPECT_FALSE(model->reads().problems());

    // Attached before the start, so the change from loading to ready is counted.
    QSignalSpy stateChanges(&model->context(), &AppContext::stateChanged);
    QSignalSpy queue(&model->sidebar(), &SidebarState::queueSummaryChanged);
    model->start();
    // This call comes while the first open may still be under way; the one after waitForStart()
    // comes when the model is ready. Neither may open again.
    model->start();
    waitForStart();
    model->start();
    processPendingEvents();

    EXPECT_EQ(opens, 1);
    EXPECT_EQ(stateChanges.count(), 1);
    ASSERT_EQ(model->context().state().kind(), AppModel::State::Kind::ready);
    EXPECT_NE(model->context().mail(), nullptr);
    EXPECT_EQ(model->context().dataDirectory(), location.directory);
    // The cache folder itself is gone, not only its file. Of the drafts, only the folder without a
    // row goes, and the directory that holds them stays.
    EXPECT_FALSE(fs::exists(cache));
    EXPECT_FALSE(fs::exists(leftDraft));
    EXPECT_TRUE(fs::exists(location.draftsDirectory()));
    // The sidebar observation runs.
    EXPECT_TRUE(processEventsUntil([&] { return queue.count() > 0; }));
}

// A result that arrives after shutdown() must be dropped, so the model stays in loading for good.
TEST_F(AppModelTest, ModelShutDownWhileTheDatabaseOpensStartsNothingAfterwards)
{
    model = std::make_unique<AppModel>(environment());
    model->start();
    // The open is on the worker or done there; its result has not reached the GUI thread yet.
    model->shutdown();
    // Gives a result that was already posted its chance to arrive; without this the checks below
    // could pass too early.
    processPendingEvents();
    // The open did run, yet neither the state nor the mail service shows anything of it.
    EXPECT_EQ(opens, 1);
    EXPECT_EQ(model->context().state().kind(), AppModel::State::Kind::loading);
    EXPECT_EQ(model->context().mail(), nullptr);
}

TEST_F(AppModelTest, ModelIsReadyWithoutDataDirectoryWhenTheSecondLookupFails)
{
    // The first lookup serves the open and the second throws. Losing the second costs the model
    // only its data directory, not the ready state.
    dataLookupsAvailable = 1;
    startModel();
    EXPECT_EQ(model->context().dataDirectory(), std::nullopt);
    EXPECT_NE(model->context().mail(), nullptr);
}

// One way for a start to fail and how the state must describe it.
struct StartFailure {
    const char* name;
    // Takes the location and the lookup limit by reference, because they are protected members
    // that a lambda outside the fixture cannot reach.
    std::function<void(AppModelTest&, StorageLocation&, int&)> prepare;
    // Empty when the start fails with something other than a DatabaseOpenError; the state's
    // databaseError() must then be null.
    std::optional<DatabaseOpenError::Case> databaseError;
    // How the database error view explains it.
    DatabaseFailure::Reason reason;
};

// GoogleTest finds this by argument type, so it has to stay in the namespace of StartFailure.
// Without it a failing case would be printed as raw bytes.
void PrintTo(const StartFailure& failure, std::ostream* out)
{
    *out << failure.name;
}

class StartFailureTest : public AppModelTest, public ::testing::WithParamInterface<StartFailure> { };

// Whatever the cause, a failed start leaves no mail service, data directory or reads behind, and a
// further start() changes nothing.
TEST_P(StartFailureTest, FailsWithoutStartingAnythingAndNeverRetries)
{
    // Runs before the model exists, so the damaged file, newer schema or missing folder is already
    // there when the start looks.
    GetParam().prepare(*this, location, dataLookupsAvailable);
    model = std::make_unique<AppModel>(environment());
    model->start();
    waitForStart();

    ASSERT_EQ(model->context().state().kind(), AppModel::State::Kind::failed);
    EXPECT_FALSE(model->context().state().detail().isEmpty());
    const DatabaseOpenError* error = model->context().state().databaseError();
    // Turns the pointer into an optional kind, so that having no database error can be compared
    // with the expected value directly.
    EXPECT_EQ(error ? std::optional(error->kind()) : std::nullopt, GetParam().databaseError);
    EXPECT_EQ(model->context().state().failure().reason, GetParam().reason);
    EXPECT_EQ(model->context().state().failure().details, model->context().state().detail().toStdString());
    EXPECT_EQ(model->context().mail(), nullptr);
    EXPECT_EQ(model->context().dataDirectory(), std::nullopt);
    EXPECT_FALSE(model->reads().messageSummaries(MailboxSelection::unifiedInbox(), ""));
    EXPECT_FALSE(model->reads().problems());

    // The counts are taken after the failure and not written as fixed numbers, since how far a
    // start gets depends on the case. Only a rise after the second start() would be wrong.
    const int opensBefore = opens;
    const int lookupsBefore = dataLookups;
    model->start();
    model->context().waitForOpen();
    processPendingEvents();
    EXPECT_EQ(opens, opensBefore);
    EXPECT_EQ(dataLookups, lookupsBefore);
    EXPECT_EQ(model->context().state().kind(), AppModel::State::Kind::failed);
}

// The last argument turns each name into part of the test's name, so names must be unique and made
// of letters and digits.
INSTANTIATE_TEST_SUITE_P(Start, StartFailureTest,
    ::testing::Values(StartFailure{"NewerSchema",
                          [](AppModelTest&, StorageLocation& location, int&) {
                              // Opens the database once to create its schema, then records a
                              // migration this program does not know, as a later schema would have
                              // done.
                              AppDatabase::open(location)->writer().write([](Connection& db) {
                                  db.execute(
                                      "INSERT INTO schema_migration (identifier) VALUES ('v99_from_the_future')");
                              });
                          },
                          DatabaseOpenError::Case::newerSchema, DatabaseFailure::Reason::newerSchema},
        StartFailure{"DataFolderUnavailable", [](AppModelTest&, StorageLocation&, int& available) { available = 0; },
            std::nullopt, DatabaseFailure::Reason::other},
        StartFailure{"DatabaseUnreadable",
            [](AppModelTest&, StorageLocation& location, int&) {
                // No earlier open has made the data folder here, and writing the file would fail
                // without it.
                fs::create_directories(location.directory);
                // The text lacks the header of an SQLite file, so the open fails. The reason is
                // corrupt although no DatabaseOpenError is involved.
                std::ofstream(location.databaseURL()) << "this is not a database, but long enough to look like one";
            },
            std::nullopt, DatabaseFailure::Reason::corrupt}),
    [](const auto& info) { return std::string(info.param.name); });

// One selection, one change to the store, and whether the selection survives it.
struct FallbackCase {
    const char* name;
    // Returns the selection to make, given the inbox and folder of the first account and the
    // inbox of the second.
    std::function<MailboxSelection(std::int64_t inbox, std::int64_t folder, std::int64_t otherInbox)> select;
    // Changes the store, given the first account and its folder.
    std::function<void(AppModelTest&, std::int64_t account, std::int64_t folder)> change;
    // True when the change removes the mailbox that the selection points to.
    bool fallsBack;
};

void PrintTo(const FallbackCase& fallback, std::ostream* out)
{
    *out << fallback.name;
}

// The case lambdas are not members of the fixture, so sql and store are made public here. This is
// also why they cast the AppModelTest they receive to this class; the cast holds because only this
// suite runs them.
class SelectionFallbackTest : public AppModelTest, public ::testing::WithParamInterface<FallbackCase> {
public:
    using AppModelTest::sql;
    using AppModelTest::store;
};

TEST_P(SelectionFallbackTest, SelectionFallsBackToTheUnifiedInboxOnlyWhenItsMailboxIsGone)
{
    startModel();
    const auto account = addAccount("a@example.com");
    const auto inbox = addMailbox(account, "INBOX", MailboxRole::inbox);
    const auto folder = addMailbox(account, "Projects");
    const auto other = addAccount("b@example.com");
    const auto otherInbox = addMailbox(other, "INBOX", MailboxRole::inbox);
    // Lets the model see the new mailboxes before one of them is selected, so a fallback can only
    // come from the change that follows.
    settle();
    const MailboxSelection selection = GetParam().select(inbox, folder, otherInbox);
    model->list().setSelection(selection);

    GetParam().change(*this, account, folder);
    settle();

    // Both outcomes are checked in one line: the unified inbox after a fallback, or the very
    // selection made above.
    EXPECT_EQ(model->list().selection(), GetParam().fallsBack ? MailboxSelection::unifiedInbox() : selection);
}

// Two cases lose their mailbox, one directly and one along with its account. In the other two the
// first account is removed as well, but the selection is the second account's inbox or a contact,
// so it must stay.
INSTANTIATE_TEST_SUITE_P(Sidebar, SelectionFallbackTest,
    ::testing::Values(FallbackCase{"DeletedMailbox",
                          [](auto, std::int64_t folder, auto) { return MailboxSelection::mailbox(folder); },
                          [](AppModelTest& test, auto, std::int64_t folder) {
                              static_cast<SelectionFallbackTest&>(test).sql(
                                  "DELETE FROM mailbox WHERE id = " + std::to_string(folder));
                          },
                          true},
        FallbackCase{"FavoriteOfRemovedAccount",
            [](auto, std::int64_t folder, auto) { return MailboxSelection::favorite(folder); },
            [](AppModelTest& test, std::int64_t account, auto) {
                AccountStore(static_cast<SelectionFallbackTest&>(test).store()).deleteAccount(account);
            },
            true},
        FallbackCase{"OtherAccountsInboxStays",
            [](auto, auto, std::int64_t otherInbox) { return MailboxSelection::mailbox(otherInbox); },
            [](AppModelTest& test, std::int64_t account, auto) {
                AccountStore(static_cast<SelectionFallbackTest&>(test).store()).deleteAccount(account);
            },
            false},
        FallbackCase{"ContactStays", [](auto, auto, auto) { return MailboxSelection::contact("someone@example.org"); },
            [](AppModelTest& test, std::int64_t account, auto) {
                AccountStore(static_cast<SelectionFallbackTest&>(test).store()).deleteAccount(account);
            },
            false}),
    [](const auto& info) { return std::string(info.param.name); });

// A commit can make the sidebar read again without changing any number. Trees and counts then stay
// silent, while the queue summary signals anyway.
TEST_F(AppModelTest, SidebarCountsFollowCommitsAndOnlyTheQueueSignalsAnUnchangedRun)
{
    startModel();
    const auto account = addAccount("a@example.com");
    const auto inbox = addMailbox(account, "INBOX", MailboxRole::inbox);
    const auto message = addMessage(account, inbox);
    // Sets the mailbox's own counter. The unified count follows this column and not the number of
    // stored messages, so it is 3 with a single message.
    sql("UPDATE mailbox SET unread_count = 3 WHERE id = " + std::to_string(inbox));
    settle();
    EXPECT_EQ(model->sidebar().unifiedUnreadCount(), 3);
    ASSERT_EQ(model->sidebar().accountTrees().size(), 1u);
    EXPECT_EQ(model->sidebar().accountTrees()[0].mailboxes.size(), 1u);

    // Attached after the first values have arrived, so the spies count only what later commits
    // cause.
    QSignalSpy trees(&model->sidebar(), &SidebarState::accountTreesChanged);
    QSignalSpy unread(&model->sidebar(), &SidebarState::unifiedUnreadCountChanged);
    QSignalSpy flagged(&model->sidebar(), &SidebarState::flaggedCountChanged);
    QSignalSpy queue(&model->sidebar(), &SidebarState::queueSummaryChanged);
    // The snippet is no part of any sidebar value, but the commit touches the message table and so
    // causes a new read.
    sql("UPDATE message SET snippet = 'changed' WHERE id = " + std::to_string(message));
    settle();
    EXPECT_EQ(trees.count(), 0);
    EXPECT_EQ(unread.count(), 0);
    EXPECT_EQ(flagged.count(), 0);
    // One commit, one run, one signal, although the summary is the same as before.
    EXPECT_EQ(queue.count(), 1);

    // One update changes both the flagged and the snoozed count; the queued action below is what
    // makes the summary show one waiting entry.
    sql("UPDATE message SET is_flagged = 1, snoozed_until = '2030-01-01 00:00:00.000' WHERE id = "
        + std::to_string(message));
    QueueStore(store()).enqueue(MailAction::setSeen(true), account, message);
    settle();
    EXPECT_EQ(model->sidebar().flaggedCount(), 1);
    EXPECT_EQ(flagged.count(), 1);
    EXPECT_EQ(model->sidebar().snoozedCount(), 1);
    EXPECT_EQ(model->sidebar().queueSummary(), (QueueSummary{.waiting = 1, .failedSends = 0}));
}

TEST_F(AppModelTest, FailedSidebarReadFailsTheStateUntilAReadSucceedsAgain)
{
    startModel();
    const auto account = addAccount("a@example.com");
    settle();
    ASSERT_EQ(model->sidebar().accountTrees().size(), 1u);

    // With the table renamed, the sidebar's read fails with an error that names pending_op.
    sql("ALTER TABLE pending_op RENAME TO pending_op_aside");
    settle();
    ASSERT_EQ(model->context().state().kind(), AppModel::State::Kind::failed);
    // The database did open, so a failed read gives a failed state without an open error.
    EXPECT_FALSE(model->context().state().databaseError());
    EXPECT_NE(model->context().state().detail().toStdString().find("pending_op"), std::string::npos);
    // The last good values stay; a failed read is not an empty sidebar.
    EXPECT_EQ(model->sidebar().accountTrees().size(), 1u);

    // Putting the name back is enough for the next read to succeed; the model is not started
    // again.
    sql("ALTER TABLE pending_op_aside RENAME TO pending_op");
    settle();
    ASSERT_EQ(model->context().state().kind(), AppModel::State::Kind::ready);
    // Shows that the sidebar still follows commits after the failure and does not merely keep its
    // old values.
    AccountStore(store()).deleteAccount(account);
    settle();
    EXPECT_TRUE(model->sidebar().accountTrees().empty());
}

TEST_F(AppModelTest, MessageListsAreCappedAndWhiteSpaceIsNoSearch)
{
    startModel();
    const auto account = addAccount("a@example.com");
    const auto inbox = addMailbox(account, "INBOX", MailboxRole::inbox);
    // 510 is above both limits: the plain list stops at 500 and a search at 200.
    addMessages(account, inbox, "Report", 510);

    const auto list = firstValue(model->reads().messageSummaries(MailboxSelection::mailbox(inbox), ""));
    EXPECT_EQ(list.size(), 500u);
    // A text of only white space gives the same 500 rows as an empty one, not the 200 of a search.
    EXPECT_EQ(firstValue(model->reads().messageSummaries(MailboxSelection::mailbox(inbox), " \n\t ")), list);
    // Every subject contains "Report", so all 510 messages match regardless of case and the limit
    // decides.
    EXPECT_EQ(firstValue(model->reads().messageSummaries(MailboxSelection::mailbox(inbox), "report")).size(), 200u);
    // With neither a selection nor a search text there is still a query, and its list is empty.
    const auto nothing = model->reads().messageSummaries(std::nullopt, "  ");
    EXPECT_TRUE(firstValue(nothing).empty());
}

TEST_F(AppModelTest, SearchStaysInTheSelectedMailboxOnlyWhenTheUserAskedForIt)
{
    startModel();
    const auto first = addAccount("a@example.com");
    const auto inbox = addMailbox(first, "INBOX", MailboxRole::inbox);
    const auto folder = addMailbox(first, "Projects");
    const auto second = addAccount("b@example.com");
    const auto otherInbox = addMailbox(second, "INBOX", MailboxRole::inbox);
    const auto inInbox = addMessage(first, inbox, "Budget");
    const auto inFolder = addMessage(first, folder, "Budget");
    const auto inOther = addMessage(second, otherInbox, "Budget");
    // Ids rise in the order of insertion, so this list is already sorted and can be compared with
    // the sorted results.
    const std::vector<std::int64_t> everywhere{inInbox, inFolder, inOther};

    struct Case {
        // The stored preference; empty means the user never set one.
        std::optional<QString> scope;
        std::optional<MailboxSelection> selection;
        std::vector<std::int64_t> found;
    };
    // The search is narrowed only when the scope is "mailbox" and the selection names a single
    // mailbox. The unified inbox does not narrow it: the message in Projects is found too. An
    // unset scope acts like "all".
    const std::vector<Case> cases{
        {"mailbox", MailboxSelection::favorite(folder), {inFolder}},
        {"mailbox", MailboxSelection::mailbox(inbox), {inInbox}},
        {"mailbox", MailboxSelection::unifiedInbox(), everywhere},
        {"mailbox", std::nullopt, everywhere},
        {"all", MailboxSelection::mailbox(inbox), everywhere},
        {std::nullopt, MailboxSelection::favorite(folder), everywhere},
    };
    for (const Case& test : cases) {
        // The map belongs to the fixture, so the last case's scope would otherwise carry over to
        // the one without a scope.
        defaults.clear();
        if (test.scope) {
            defaults[QStringLiteral("searchScope")] = *test.scope;
        }
        // Each case gets a new model on the same database, started with its own preference; the
        // assignment destroys the model of the case before.
        model = std::make_unique<AppModel>(environment());
        model->start();
        waitForStart();
        std::vector<std::int64_t> found;
        for (const MessageSummary& row : firstValue(model->reads().messageSummaries(test.selection, "budget"))) {
            found.push_back(row.id);
        }
        // Only which messages were found matters here, not the order of the list.
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, test.found) << test.scope.value_or("(none)").toStdString();
    }
}

TEST_F(AppModelTest, MessageDetailFollowsTheMessageAndOutlivesItsAccountRow)
{
    startModel();
    // Gmail and teal differ from the values expected once the account is gone, so the fallback
    // shows in both fields.
    const auto account = addAccount("a@example.com", AccountKind::gmail, AccountStatus::active, "teal");
    const auto inbox = addMailbox(account, "INBOX", MailboxRole::inbox);
    const auto message = addMessage(account, inbox, "Agenda");

    const auto detail = model->reads().messageDetail(message);
    const auto first = firstValue(detail);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->message.subject, "Agenda 1");
    EXPECT_EQ(first->accountColor, "teal");
    EXPECT_EQ(first->accountKind, AccountKind::gmail);

    QSignalSpy changes(detail.get(), &Observation::changed);
    store().database()->writer().writeWithoutTransaction([&](Connection& db) {
        db.execute("PRAGMA foreign_keys = OFF");
        db.execute("DELETE FROM account WHERE id = ?", account);
        db.execute("PRAGMA foreign_keys = ON");
    });
    settle();
    ASSERT_GE(changes.count(), 1);
    ASSERT_TRUE(*detail->value());
    // Without an account row the detail uses indigo and imap instead of failing or hiding the
    // message.
    EXPECT_EQ((*detail->value())->accountColor, "indigo");
    EXPECT_EQ((*detail->value())->accountKind, AccountKind::imap);

    sql("DELETE FROM message WHERE id = " + std::to_string(message));
    settle();
    EXPECT_EQ(detail->phase(), Phase::ready);
    // Two levels of optional: the outer one holds a value because the read succeeded, and the
    // inner one is empty because the message is gone.
    EXPECT_EQ(*detail->value(), std::nullopt);
}

// An account is listed only when it has both the error status and a stored problem. Each of the
// other two accounts lacks one of them.
TEST_F(AppModelTest, ProblemsListOnlyAccountsInError)
{
    startModel();
    const auto failing = addAccount("a@example.com", AccountKind::gmail);
    const auto activeWithRow = addAccount("b@example.com", AccountKind::gmail);
    const auto errorWithoutRow = addAccount("c@example.com");
    Ingestion(store()).setProblem(AccountProblem::reauthRequired, failing);
    Ingestion(store()).setProblem(AccountProblem::passwordRejected, activeWithRow);
    // Puts the status back while the stored problem stays, which gives an active account with a
    // leftover row.
    sql("UPDATE account SET status = 'active' WHERE id = " + std::to_string(activeWithRow));
    sql("UPDATE account SET status = 'error' WHERE id = " + std::to_string(errorWithoutRow));

    const auto problems = model->reads().problems();
    EXPECT_EQ(firstValue(problems), (LiveReads::Problems{{failing, AccountProblem::reauthRequired}}));

    // Clearing the problem empties the query that is already open, without asking for a new one.
    Ingestion(store()).setProblem(std::nullopt, failing);
    settle();
    EXPECT_EQ(*problems->value(), LiveReads::Problems{});
}

TEST_F(AppModelTest, MoveTargetsLeaveOutTheSelectedMailboxDraftsAndAllMail)
{
    startModel();
    const auto account = addAccount("a@example.com", AccountKind::gmail);
    const auto inbox = addMailbox(account, "INBOX", MailboxRole::inbox);
    addMailbox(account, "Drafts", MailboxRole::drafts);
    const auto archive = addMailbox(account, "Archive", MailboxRole::archive);
    // Has the custom role, like Receipts below, so the role cannot tell the two apart. It
    // therefore gets the remote id "ALL" and not the derived one.
    addMailbox(account, "All Mail", MailboxRole::custom, "ALL");
    const auto label = addMailbox(account, "Receipts");
    settle();

    const auto ids = [](const std::vector<Mailbox>& mailboxes) {
        std::vector<std::int64_t> result;
        for (const Mailbox& mailbox : mailboxes) {
            result.push_back(*mailbox.id);
        }
        return result;
    };
    model->list().setSelection(MailboxSelection::mailbox(inbox));
    EXPECT_EQ(ids(model->messageActions().moveTargets(account)), (std::vector<std::int64_t>{archive, label}));
    // The unified inbox is no mailbox of its own, so nothing is left out as selected and the
    // account's inbox becomes a target. Drafts and All Mail stay out in both cases.
    model->list().setSelection(MailboxSelection::unifiedInbox());
    EXPECT_EQ(ids(model->messageActions().moveTargets(account)), (std::vector<std::int64_t>{inbox, archive, label}));
    // No account has this id; the answer is an empty list.
    EXPECT_TRUE(model->messageActions().moveTargets(account + 100).empty());
}

// Times from the first notice: it is due to go at 5 s, the second is shown at 2 s and so lasts
// until 7 s. The model is never started, as notices need no database.
TEST_F(AppModelTest, NoticeIsReplacedAtOnceAndClearedFiveSecondsAfterItWasShown)
{
    model = std::make_unique<AppModel>(environment());
    const auto shown = clock->now();

    model->notices().show("Första", Notice::Style::success);
    ASSERT_TRUE(model->notices().notice());
    EXPECT_EQ(model->notices().notice()->text, "Första");
    // The timer must be waiting on the clock before the clock moves; otherwise it would take its
    // deadline from the later time.
    ASSERT_TRUE(clock->waitForWaiters(1));
    EXPECT_EQ(clock->deadlines(), std::vector{shown + 5s});

    clock->advance(2s);
    model->notices().show("Andra", Notice::Style::failure);
    ASSERT_TRUE(model->notices().notice());
    EXPECT_EQ(model->notices().notice()->text, "Andra");
    EXPECT_EQ(model->notices().notice()->style, Notice::Style::failure);
    // The first notice's timer is gone, so it cannot clear the second.
    ASSERT_TRUE(clock->waitForWaiters(1));
    EXPECT_EQ(clock->deadlines(), std::vector{shown + 7s});

    // Now at 5 s, when the first notice would have been cleared. The second has to survive this
    // moment.
    clock->advance(3s);
    processPendingEvents();
    EXPECT_EQ(model->notices().notice()->text, "Andra");
    // Now at 7 s, the second notice's own deadline.
    clock->advance(2s);
    EXPECT_TRUE(processEventsUntil([&] { return !model->notices().notice(); }));
}

// A notice set with setNotice() does not come from show(), so the timer of an earlier show() must
// not clear it.
TEST_F(AppModelTest, NoticeTimerLeavesAnotherWritersNoticeAlone)
{
    model = std::make_unique<AppModel>(environment());
    model->notices().show("Sparat", Notice::Style::success);
    ASSERT_TRUE(clock->waitForWaiters(1));
    clock->advance(1s);
    model->notices().setNotice(std::nullopt);
    const Notice other{.id = "other", .text = "Annat", .style = Notice::Style::success};
    model->notices().setNotice(other);

    QSignalSpy changes(&model->notices(), &Notices::noticeChanged);
    // 1 s and 4 s make 5 s, the deadline of the notice that is no longer there.
    clock->advance(4s);
    // Waits until nothing is left waiting on the clock, so the checks below come after the timer
    // had its chance to do harm.
    ASSERT_TRUE(processEventsUntil([&] { return clock->deadlines().empty(); }));
    processPendingEvents();
    EXPECT_EQ(model->notices().notice(), other);
    EXPECT_EQ(changes.count(), 0);
}

TEST_F(AppModelTest, QuittingWhileTheCoordinatorSyncsStopsEverythingCleanly)
{
    auto engine = std::make_shared<FakeEngine>();
    // The sync blocks until a stop is requested. The lambda returns no result, so it relies on
    // waitUntilStopped never returning normally.
    engine->script.sync.byDefault([](std::stop_token stop) -> SyncResult { FakeEngine::waitUntilStopped(stop); });
    // The lambda shares the engine with the test, which can therefore look at its calls while the
    // coordinator uses it.
    buildEngine = [engine](const ProviderEngines::Request& request) {
        engine->setAccountId(*request.account.id);
        return engine;
    };
    startModel();
    const auto account = addAccount("a@example.com");
    Ingestion(store()).saveServerConfig(ServerConfig{.accountId = account,
        .imapHost = "imap.example.com",
        .imapPort = 993,
        .smtpHost = "smtp.example.com",
        .smtpPort = 465,
        .username = "a"});
    model->context().mail()->sync(account);

    // The engine is inside its sync, which only a stop ends, and the status has reached the view side.
    ASSERT_TRUE(processEventsUntil([&] {
        // Both signs are needed: the call shows that the engine is inside its sync, the status
        // that the news has reached the model.
        const auto calls = engine->calls();
        const auto& statuses = model->context().mail()->syncStatus();
        const auto found = statuses.find(account);
        return std::find(calls.begin(), calls.end(), "sync") != calls.end() && found != statuses.end()
            && found->second == MailService::SyncStatus::syncing;
    }));

    // Destroying the model has to stop the sync, since nothing else in the test ends it.
    model.reset();
    // Whatever the stopped threads posted is dropped with the objects it was for.
    processPendingEvents();
}

}  // namespace
}  // namespace corvane::testing
