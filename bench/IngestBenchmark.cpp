/*
 * Measures what storing generated mail costs: the time of each batch, the bytes the process
 * writes, and the size of the database and its write-ahead log. Accounts and their mailboxes are
 * set up first, because messages are applied by account id. generateBatches then hands each batch
 * to a lambda that times only the applyRemoteMessages call and samples the log between batches.
 * The report combines those batch times with the Profile that the ingestion fills, and ends with a
 * separately timed merge of the search index.
 */
#include "Benchmarks.h"

#include "BenchTiming.h"
#include "MailGenerator.h"
#include "Storage/AccountStore.h"
#include "Storage/MailStore.h"
#include "Ingestion/Ingestion.h"
#include "Storage/SearchIndexMerge.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

namespace corvane::bench {

namespace {

// A file that is missing or cannot be examined counts as 0 bytes instead of throwing. The log can
// be absent, since SQLite removes it when the last connection closes normally.
std::uintmax_t fileSize(const std::filesystem::path& path)
{
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    return error ? 0 : size;
}

double milliseconds(std::chrono::steady_clock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

double mebibytes(double bytes)
{
    return bytes / (1024.0 * 1024.0);
}

}  // namespace

// Fills DIR with K IMAP accounts and N generated messages through the engines' ingestion
// path, in batches of B (100, as the IMAP engine applies them), and leaves the database in place.
int runIngest(const BenchArguments& arguments)
{
    const StorageLocation location{arguments.required("data-dir")};
    const std::int64_t total = arguments.number("messages", 10'000);
    const int accountCount = static_cast<int>(arguments.number("accounts", 3));
    const std::int64_t batchSize = arguments.number("batch", 100);
    if (total < 0 || accountCount < 1 || batchSize < 1) {
        throw std::invalid_argument("--messages must be at least 0, --accounts and --batch at least 1");
    }

    MailStore store(AppDatabase::open(location), BlobStore(location.blobsDirectory()));
    MailGenerator generator(static_cast<std::uint64_t>(arguments.number("seed", 1)));
    std::vector<Account> accounts;
    for (int index = 0; index < accountCount; ++index) {
        Account account = generator.account(index);
        // The generator gives the same address for the same index, so a second run on this
        // directory finds its accounts again instead of saving duplicates. Either branch must
        // leave an account with an id, which is dereferenced below and again for each batch.
        if (const auto existing = Ingestion(store).account(account.kind, account.email)) {
            account = *existing;
        } else {
            account = AccountStore(store).save(account);
        }
        Ingestion(store).syncMailboxes(*account.id, generator.mailboxes(*account.id), true);
        accounts.push_back(account);
    }

    const std::filesystem::path database = location.databaseURL();
    // SQLite names the write-ahead log after the database file with this suffix.
    const std::filesystem::path log = database.string() + "-wal";
    // The baseline is taken after the setup, so writes for accounts and mailboxes stay out of the
    // bytes per message.
    const ProcessWrites writesBefore = ProcessWrites::now();
    std::uintmax_t largestLog = fileSize(log);

    // Only the ingestion is timed, not the generator.
    Ingestion::Profile profile;
    // The ingestion keeps a pointer to the profile, which is declared first and therefore outlives
    // it. One instance serves all batches, so the profile adds up over the whole run.
    Ingestion ingestion(store);
    ingestion.setProfile(&profile);
    std::vector<double> batchMilliseconds;
    std::chrono::steady_clock::duration elapsed{};
    std::int64_t applied = 0;
    generateBatches(
        generator, accounts, total, batchSize, [&](const Account& account, std::vector<RemoteMessage> batch) {
            // The size has to be read before the batch is moved away two lines down.
            applied += static_cast<std::int64_t>(batch.size());
            const auto started = std::chrono::steady_clock::now();
            ingestion.applyRemoteMessages(*account.id, std::move(batch));
            const auto took = std::chrono::steady_clock::now() - started;
            elapsed += took;
            batchMilliseconds.push_back(milliseconds(took));
            // Sampled after the clock has stopped, so the file lookup is not timed. A peak inside
            // a batch that is gone by its end is not seen.
            largestLog = std::max(largestLog, fileSize(log));
        });
    const ProcessWrites written = ProcessWrites::now() - writesBefore;

    const double seconds = std::chrono::duration<double>(elapsed).count();
    // With --messages 0 there are no batches, and the tail below, which is at least 1, would reach
    // before the start of the vector.
    if (!batchMilliseconds.empty()) {
        const double write = milliseconds(profile.write);
        const double rows = milliseconds(profile.rows);
        const double recounts = milliseconds(profile.recounts);
        const double entries = milliseconds(profile.searchEntries);
        // The commit is not measured itself but is what the other parts leave of the write time:
        // 2000 ms of writing with 1200 for rows, 200 for recounts and 300 for entries leaves 300
        // ms, or 15 %. The clamp keeps it from going below zero.
        const double commit = std::max(0.0, write - rows - recounts - entries);
        const auto share = [&](double part) { return write > 0 ? 100.0 * part / write : 0.0; };
        std::printf("ingest split: row writes %.2f s (%.0f %%), commit %.2f s (%.0f %%), recounts %.2f s (%.0f %%), "
                    "search entries %.2f s (%.0f %%)\n",
            rows / 1000, share(rows), commit / 1000, share(commit), recounts / 1000, share(recounts), entries / 1000,
            share(entries));

        // The last 1 % of batches, at least one: what a batch costs once the database is this large.
        const std::size_t tail = std::max<std::size_t>(1, batchMilliseconds.size() / 100);
        // 250 batches give a tail of 2, while 40 batches give 40 / 100 = 0, raised to 1. The final
        // batch can be smaller than the printed batch size: 250 messages in batches of 100 end
        // with one of 50.
        std::vector<double> last(batchMilliseconds.end() - static_cast<std::ptrdiff_t>(tail), batchMilliseconds.end());
        const Timing timing = summarise(std::move(last));
        std::printf("ingest last %zu batches of %lld: median %.2f ms, p95 %.2f ms\n", tail,
            static_cast<long long>(batchSize), timing.medianMilliseconds, timing.p95Milliseconds);
    }
    // The log is added because committed pages can still lie there, not yet copied into the
    // database file.
    const double databaseBytes = static_cast<double>(fileSize(database) + fileSize(log));
    std::printf("ingest writes: %.1f MiB written by the process (%.0f bytes per message), database %.1f MiB, "
                "largest write-ahead log %.1f MiB\n",
        mebibytes(static_cast<double>(written.bytes)),
        applied > 0 ? static_cast<double>(written.bytes) / static_cast<double>(applied) : 0.0, mebibytes(databaseBytes),
        mebibytes(static_cast<double>(largestLog)));
    std::printf("ingest: %lld messages in %.2f s, %.0f msg/s\n", static_cast<long long>(applied), seconds,
        seconds > 0 ? static_cast<double>(applied) / seconds : 0.0);

    // What the end of a sync pass does next, timed apart.
    DatabasePool& pool = store.database()->writer();
    const auto segments = [&] { return pool.read([](Connection& db) { return SearchIndex::segmentCount(db); }); };
    // Has to be counted before the merge; the same lambda runs again in the printf for the number
    // left.
    const std::int64_t before = segments();
    const auto mergeStarted = std::chrono::steady_clock::now();
    SearchIndex::mergeWhenFragmented(pool, {});
    std::printf("after the sync: search index of %lld segments left in %lld in %.2f s\n",
        static_cast<long long>(before), static_cast<long long>(segments()),
        std::chrono::duration<double>(std::chrono::steady_clock::now() - mergeStarted).count());
    return 0;
}

}  // namespace corvane::bench
