/*
 * Times the first page of each kind of message list on a database that already holds ingested
 * mail. Before timing, addAutomationRows gives some messages the snoozes, screener waits and
 * follow-ups that ingestion leaves out, which changes the database for good. runList then looks up
 * the mailboxes and the sender that some lists need, builds a table of named selections and reads
 * each one repeatedly through the reader connection. One time point, taken at the start, is used
 * both for the added rows and for the list queries.
 */
#include "Benchmarks.h"

#include "BenchTiming.h"
#include "Coding/StoredForms.h"
#include "Ingestion/Ingestion.h"
#include "Storage/MailStore.h"
#include "Storage/MailboxCounters.h"
#include "Storage/MessageListStore.h"
#include "Storage/MessageStore.h"

#include <cstdio>
#include <set>
#include <stdexcept>
#include <utility>

namespace corvane::bench {

namespace {

constexpr std::int64_t firstPage = 500;

// Gives the first column of the first row, or 0 when the query returns none. The SQL is prepared
// as it stands, with no values bound.
std::int64_t count(Connection& db, const char* sql)
{
    Statement statement = db.prepare(sql);
    return statement.step() ? statement.columnInt64(0) : 0;
}

// The ingestion makes no snoozes, screener waits or follow-up reminders. Gives a fixed share of
// the messages each, once per database, so that those lists and the pinning have rows to read.
void addAutomationRows(MailStore& store, std::chrono::system_clock::time_point now)
{
    // Everything happens in one write call, including the check whether the rows exist.
    store.database()->writer().write([&](Connection& db) {
        // A row in either table is enough to skip all the steps. Without this, a second run would
        // insert another set of snoozes and reminders and the lists would grow from run to run.
        if (count(db, "SELECT COUNT(*) FROM snooze") > 0 || count(db, "SELECT COUNT(*) FROM followup_reminder") > 0) {
            return;
        }
        // Bound as ?1 in the statements below, so the added rows share one reference time whatever
        // the statements take to run.
        const std::string nowText = StoredForms::formatDate(now);
        // The single quotes belong to the value, because it is pasted into the SQL as a string
        // literal. SQLite's %f gives seconds with milliseconds. Days are derived from the id so
        // that the dates spread out: id 102 passes the first filter, as 102 % 97 = 5, and is
        // snoozed for 102 % 10 + 1 = 3 days.
        constexpr const char* storedForm = "'%Y-%m-%d %H:%M:%f'";
        // About 1 % of the inbox snoozed into the next ten days.
        db.execute(std::string("UPDATE message SET snoozed_until = strftime(") + storedForm
                + ", ?1, '+' || (id % 10 + 1) || ' days') "
                  "WHERE id % 97 = 5 AND id IN (SELECT mm.message_id FROM message_mailbox mm "
                  "JOIN mailbox mb ON mb.id = mm.mailbox_id WHERE mb.role = 'inbox')",
            nowText);
        // Copies the dates that the update above has just set, so it must come after it. The woken
        // snoozes that follow leave out messages with snoozed_until set, so a message gets either
        // an active or a woken snooze here, not both. Their wake times lie m.id % 6 days and one
        // hour back, which is between one hour and five days and an hour.
        db.execute("INSERT INTO snooze (message_id, until, created_at) "
                   "SELECT id, snoozed_until, ?1 FROM message WHERE snoozed_until IS NOT NULL",
            nowText);
        // Unread inbox messages woken from snooze during the last six days.
        db.execute(std::string("INSERT INTO snooze (message_id, until, created_at, woke_at) "
                               "SELECT m.id, ?1, ?1, strftime(")
                + storedForm
                + ", ?1, '-' || (m.id % 6) || ' days', '-1 hours') "
                  "FROM message m WHERE m.id % 89 = 3 AND m.is_seen = 0 AND m.snoozed_until IS NULL "
                  "AND m.id IN (SELECT mm.message_id FROM message_mailbox mm "
                  "JOIN mailbox mb ON mb.id = mm.mailbox_id WHERE mb.role = 'inbox') LIMIT 80",
            nowText);
        // About 2 % of all messages from first-time senders waiting in the screener. They leave
        // the unread counters, so every mailbox is counted again in the same write, as the
        // screener does.
        db.execute("UPDATE message SET screener_state = 'pending' WHERE id % 53 = 7");
        std::set<std::int64_t> mailboxes;
        Statement all = db.prepare("SELECT id FROM mailbox");
        while (all.step()) {
            mailboxes.insert(all.columnInt64(0));
        }
        MailboxCounters::recount(db, mailboxes);
        // Due follow-ups on 70 sent messages.
        db.execute(std::string("INSERT INTO followup_reminder (account_id, message_id_header, subject, "
                               "recipients_json, sent_at, due_at, state, surfaced_at, created_at) "
                               "SELECT m.account_id, m.message_id_header, m.subject, "
                               "json_array(json_extract(m.to_json, '$[0].address')), m.date, m.date, 'due', "
                               "strftime(")
                + storedForm
                + ", ?1, '-' || m.id || ' minutes'), ?1 "
                  "FROM message m WHERE m.message_id_header IS NOT NULL AND m.id IN "
                  "(SELECT mm.message_id FROM message_mailbox mm JOIN mailbox mb ON mb.id = mm.mailbox_id "
                  "WHERE mb.role = 'sent') ORDER BY m.id DESC LIMIT 70",
            nowText);
        // Printed only when rows were added; the early return above says nothing.
        std::printf("list: added snoozes, woken snoozes, screener waits and due follow-ups\n");
    });
}

// Chooses the contact whose list is timed: the address that appears most often as a sender,
// leaving out the user's own accounts, which would otherwise lead through their sent mail. Equal
// counts are settled by the address itself, so the same database gives the same contact each time.
// When there is no such sender a fixed address is used, and the contact list can still be run.
std::string frequentSender(Connection& db)
{
    Statement statement = db.prepare("SELECT email FROM message_address WHERE role = 'from' "
                                     "AND email NOT IN (SELECT email FROM account) "
                                     "GROUP BY email ORDER BY COUNT(*) DESC, email LIMIT 1");
    return statement.step() ? statement.columnText(0) : "nobody@example.org";
}

}  // namespace

// The first page (500 rows) of every kind of message list, as the list observation reads it,
// on a database made by `corvane-bench ingest`.
int runList(const BenchArguments& arguments)
{
    const StorageLocation location{arguments.required("data-dir")};
    const int runs = static_cast<int>(arguments.number("runs", 50));
    if (runs < 1) {
        throw std::invalid_argument("--runs must be at least 1");
    }
    MailStore store(AppDatabase::open(location), BlobStore(location.blobsDirectory()));
    const auto now = std::chrono::system_clock::now();
    addAutomationRows(store, now);

    const auto accounts = Ingestion(store).allAccounts();
    // The mailbox lookups below take the first account without checking, so an empty database has
    // to stop here.
    if (accounts.empty()) {
        throw std::runtime_error("no accounts: run corvane-bench ingest first");
    }
    // Only the first account's mailboxes are measured. The lookup can come back empty, in which
    // case the selections below are built with id 0 instead of dereferencing nothing.
    const auto inbox = Ingestion(store).mailbox(*accounts.front().id, MailboxRole::inbox);
    const auto archive = Ingestion(store).mailbox(*accounts.front().id, MailboxRole::archive);
    const auto trash = Ingestion(store).mailbox(*accounts.front().id, MailboxRole::trash);
    const std::string sender = store.database()->reader().read([](Connection& db) { return frequentSender(db); });

    std::vector<std::pair<std::string, MailboxSelection>> selections = {
        {"unifiedInbox", MailboxSelection::unifiedInbox()},
        {"mailbox(inbox)", MailboxSelection::mailbox(inbox ? *inbox->id : 0)},
        {"mailbox(trash)", MailboxSelection::mailbox(trash ? *trash->id : 0)},
        {"favorite(archive)", MailboxSelection::favorite(archive ? *archive->id : 0)},
        {"attachments", MailboxSelection::attachments()},
        {"contact(" + sender + ")", MailboxSelection::contact(sender)},
        {"snoozed", MailboxSelection::snoozed()},
        {"scheduled", MailboxSelection::scheduled()},
        {"screener", MailboxSelection::screener()},
        {"flagged", MailboxSelection::flagged()},
        {"allDrafts", MailboxSelection::allDrafts()},
        {"allSent", MailboxSelection::allSent()},
    };
    // The selections run in the order of the table, one after the other, and each prints its own
    // line.
    for (const auto& [name, selection] : selections) {
        std::size_t rows = 0;
        // The lambda overwrites rows on each call, so the printed count is that of the last run.
        // The count is taken from the summaries after they have been built, so building them is
        // part of the measured time.
        const Timing timing = timeRuns(runs, [&] {
            rows = store.database()->reader().read([&](Connection& db) {
                return MessageListStore::messageSummaries(db, selection, firstPage, now).size();
            });
        });
        printTiming(name, rows, timing);
    }
    return 0;
}

}  // namespace corvane::bench
