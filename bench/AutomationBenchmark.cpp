/*
 * Measures how long the automation step takes on freshly stored inbox mail. Setup replaces the
 * rules, switches on the screener, blocks one sender and runs the automation once before anything
 * is timed. Each round then builds a batch, stores it, times the automation alone and clears the
 * queued operations, so that rounds start alike. It writes to the database it is given: the
 * batches, rules, mailboxes and screener settings stay there afterwards.
 */
#include "Benchmarks.h"

#include "Automation/AfterSyncAutomation.h"
#include "Automation/RuleStore.h"
#include "Automation/ScreenerStore.h"
#include "BenchTiming.h"
#include "Database/Connection.h"
#include "Ingestion/Ingestion.h"
#include "MailGenerator.h"
#include "Storage/AccountStore.h"
#include "Storage/MailStore.h"

#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace corvane::bench {

namespace {

using Field = MailRule::Field;
using Op = MailRule::Operator;
using Kind = MailRule::ActionKind;

constexpr std::int64_t batchSize = 1000;
// Used both for the block and for the generated messages, which must carry the same address for
// the block to apply.
constexpr const char* blockedSender = "offers@spam.example";

// Returns the id of the account's mailbox with this remote id, saving a custom one if there is
// none. Looking first lets repeated launches on one database share the same mailboxes instead of
// adding more.
std::int64_t mailboxNamed(MailStore& store, std::int64_t accountId, const std::string& name, bool isLabel)
{
    const std::optional<std::int64_t> existing = store.database()->reader().read([&](Connection& db) {
        Statement statement = db.prepare("SELECT id FROM mailbox WHERE account_id = ? AND remote_id = ?");
        statement.bindAll(accountId, name);
        return statement.step() ? std::optional(statement.columnInt64(0)) : std::nullopt;
    });
    if (existing) {
        return *existing;
    }
    return *AccountStore(store)
                .save(Mailbox(std::nullopt, accountId, name, name, std::nullopt, MailboxRole::custom, isLabel))
                .id;
}

// Twenty rules of every condition kind over the generator's senders, domains and subject words,
// with each kind of action; some match one message in a few, some almost none.
void replaceRules(MailStore& store, std::int64_t accountId, std::int64_t folder, std::int64_t label)
{
    // Removes the rules of all accounts, not just this one, so that repeated launches measure
    // twenty rules rather than a growing number.
    store.database()->writer().write([](Connection& db) { db.execute("DELETE FROM rule"); });
    const RuleStore rules(store);
    // Unless told otherwise, a rule needs all its conditions to match, lets later rules run and
    // belongs to the given account. A rule for every account is stored without an account id.
    const auto add = [&](std::vector<MailRule::Condition> conditions, std::vector<MailRule::Action> actions,
                         bool matchAll = true, bool stop = false, bool everyAccount = false) {
        rules.saveRule(MailRule{.name = "bench",
                           .accountId = everyAccount ? std::nullopt : std::optional(accountId),
                           .matchAll = matchAll,
                           .conditions = std::move(conditions),
                           .actions = std::move(actions),
                           .stopProcessing = stop},
            std::chrono::system_clock::now());
    };
    add({{Field::subject, Op::contains, "FAKTURA"}}, {{Kind::label, label}, {Kind::flag}});
    add({{Field::subject, Op::contains, "möte"}, {Field::from, Op::endsWith, "@exempel.se"}}, {{Kind::markRead}});
    // The trailing false makes either condition enough; the other rules that pass it here work the
    // same way.
    add({{Field::from, Op::endsWith, "beispiel.de"}, {Field::hasAttachment, Op::contains, ""}}, {{Kind::move, folder}},
        false);
    // The only rule that stops processing, so a message it matches exercises the early end of the
    // rule list.
    add({{Field::from, Op::contains, "Åsa"}}, {{Kind::flag}}, true, true);
    add({{Field::to, Op::contains, "ejemplo.es"}}, {{Kind::label, label}});
    add({{Field::subject, Op::isEqual, "status"}}, {{Kind::archive}});
    add({{Field::subject, Op::endsWith, "review"}}, {{Kind::markRead}, {Kind::archive}});
    add({{Field::from, Op::isEqual, "nils.dubois@example.org"}}, {{Kind::move, folder}});
    add({{Field::subject, Op::doesNotContain, "e"}, {Field::from, Op::contains, "posten"}}, {{Kind::flag}});
    add({{Field::hasAttachment, Op::contains, ""}, {Field::subject, Op::contains, "årsredovisning"}},
        {{Kind::label, label}});
    add({{Field::from, Op::contains, "søren"}, {Field::from, Op::contains, "zoë"}}, {{Kind::markRead}}, false);
    // The last argument leaves the account out, so this rule, like the "résumé" one below, is not
    // tied to the measured account.
    add({{Field::subject, Op::contains, "café"}}, {{Kind::flag}}, true, false, true);
    add({{Field::to, Op::endsWith, "esimerkki.fi"}, {Field::subject, Op::contains, "deadline"}}, {{Kind::flag}});
    add({{Field::subject, Op::contains, "résumé"}}, {{Kind::markRead}}, true, false, true);
    add({{Field::from, Op::endsWith, ".example"}, {Field::subject, Op::contains, "inbjudan"}}, {{Kind::archive}});
    add({{Field::subject, Op::contains, "KONFERENS"}}, {{Kind::label, label}});
    add({{Field::from, Op::contains, "müller"}}, {{Kind::move, folder}});
    add({{Field::subject, Op::contains, "workshop"}, {Field::subject, Op::contains, "schema"}}, {{Kind::flag}}, false);
    add({{Field::to, Op::contains, "nobody-at-all"}}, {{Kind::archive}});
    add({{Field::from, Op::doesNotContain, "@"}}, {{Kind::flag}});
}

}  // namespace

// The automation after a sync: with the screener on and twenty rules, the hook over a batch of
// 1,000 new inbox messages (a fifth of them from first-time senders, one in fifty from a blocked
// one) of the first account of a database made by `corvane-bench ingest`. Each run stores its
// batch first through the ingestion, untimed, and empties the queue afterwards, as a drain would.
int runAutomation(const BenchArguments& arguments)
{
    const StorageLocation location{arguments.required("data-dir")};
    const int runs = static_cast<int>(arguments.number("runs", 10));
    // At least one run is needed, as the averages printed at the end divide by this number.
    if (runs < 1) {
        throw std::invalid_argument("--runs must be at least 1");
    }
    MailStore store(AppDatabase::open(location), BlobStore(location.blobsDirectory()));
    const std::vector<Account> accounts = Ingestion(store).allAccounts();
    if (accounts.empty()) {
        throw std::runtime_error("no accounts: run corvane-bench ingest first");
    }
    const Account& account = accounts.front();
    const std::int64_t accountId = *account.id;
    replaceRules(store, accountId, mailboxNamed(store, accountId, "Bench Folder", false),
        mailboxNamed(store, accountId, "Bench Label", true));
    ScreenerStore(store).setScreener(accountId, true, std::chrono::system_clock::now());
    ScreenerStore(store).blockSender(accountId, blockedSender,
        mailboxNamed(store, accountId, "Bench Screened", false), std::chrono::system_clock::now());
    const AfterSyncAutomation automation(store);
    // Places the rules' cursor when this database has none yet.
    automation.run(accountId);
    // Counted before any batch is stored. The total printed at the end is therefore the starting
    // size and leaves out what this launch adds, 12,000 messages with the default ten runs and two
    // warm-ups.
    const std::int64_t messagesBefore = store.database()->reader().read([](Connection& db) {
        Statement statement = db.prepare("SELECT COUNT(*) FROM message");
        statement.step();
        return statement.columnInt64(0);
    });

    // Adding the message count shifts the seed as the database grows, so a second launch with the
    // same seed argument does not start the generator from the same state.
    MailGenerator generator(static_cast<std::uint64_t>(arguments.number("seed", 7)) + messagesBefore);
    // The clock value sets this launch's remote ids apart from those of earlier launches; run and
    // index set them apart within it.
    const auto stamp = std::to_string(std::chrono::system_clock::now().time_since_epoch().count());
    std::vector<double> milliseconds;
    AfterSyncAutomation::Result total;
    constexpr int warmUps = 2;
    // With the default of ten runs the loop goes round twelve times; the first two rounds do the
    // full work but are not recorded.
    for (int run = 0; run < warmUps + runs; ++run) {
        std::vector<RemoteMessage> batch;
        for (std::int64_t index = 0; index < batchSize; ++index) {
            RemoteMessage remote = generator.next(account);
            remote.message.remoteId = "bench-automation-" + stamp + "-" + std::to_string(run) + "-" + std::to_string(index);
            // The generator's own mailboxes and read state are overridden, so that the whole batch
            // counts as new, unread inbox mail.
            remote.mailboxRemoteIds = {"INBOX"};
            remote.message.isSeen = false;
            // Indexes 1, 51 and so on up to 951 give 20 blocked messages, and the multiples of 5
            // give 200 first-time senders. The two never overlap, since an index of the first kind
            // leaves 1 when divided by 5. Other messages keep the generated sender.
            if (index % 50 == 1) {
                remote.message.fromAddr = blockedSender;
            } else if (index % 5 == 0) {
                remote.message.fromAddr = "first.time." + std::to_string(run) + "." + std::to_string(index) + "@new.example";
            }
            batch.push_back(std::move(remote));
        }
        Ingestion(store).applyRemoteMessages(accountId, std::move(batch));

        // The clock starts only after the batch is stored, and it is a steady one, so a change of
        // the system time cannot distort a measurement.
        const auto started = std::chrono::steady_clock::now();
        const AfterSyncAutomation::Result result = automation.run(accountId);
        const double took = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
        // Times and action counts skip the same warm-up rounds, which is why the totals can be
        // divided by the number of runs below.
        if (run >= warmUps) {
            milliseconds.push_back(took);
            total.screenedMoves += result.screenedMoves;
            total.ruleActions += result.ruleActions;
        }
        // Runs after warm-ups too, so the first measured round does not inherit their queue. It
        // empties the whole table, including operations queued before this launch.
        store.database()->writer().write([](Connection& db) { db.execute("DELETE FROM pending_op"); });
    }
    std::printf("automation: %lld messages in the database, 20 rules, screener on; per run %.0f rule actions and "
                "%.0f screened moves on average\n",
        static_cast<long long>(messagesBefore), static_cast<double>(total.ruleActions) / runs,
        static_cast<double>(total.screenedMoves) / runs);
    printTiming("automation (after-sync hook over 1000 new inbox messages)", static_cast<std::size_t>(batchSize),
        summarise(std::move(milliseconds)));
    return 0;
}

}  // namespace corvane::bench
