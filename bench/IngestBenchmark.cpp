#include "Benchmarks.h"

#include "MailGenerator.h"
#include "Storage/AccountStore.h"
#include "Storage/MailStore.h"
#include "Sync/Ingestion/Ingestion.h"

#include <chrono>
#include <cstdio>
#include <stdexcept>

namespace corvane::bench {

// Fills DIR with K IMAP accounts and N generated messages through the engines' ingestion
// path, in batches of 100, and leaves the database in place.
int runIngest(const BenchArguments& arguments)
{
    const StorageLocation location{arguments.required("data-dir")};
    const std::int64_t total = arguments.number("messages", 10'000);
    const int accountCount = static_cast<int>(arguments.number("accounts", 3));
    if (total < 0 || accountCount < 1) {
        throw std::invalid_argument("--messages must be at least 0 and --accounts at least 1");
    }
    constexpr std::size_t batchSize = 100;

    MailStore store(AppDatabase::open(location), BlobStore(location.blobsDirectory()));
    MailGenerator generator(static_cast<std::uint64_t>(arguments.number("seed", 1)));
    std::vector<Account> accounts;
    for (int index = 0; index < accountCount; ++index) {
        Account account = generator.account(index);
        if (const auto existing = Ingestion(store).account(account.kind, account.email)) {
            account = *existing;
        } else {
            account = AccountStore(store).save(account);
        }
        Ingestion(store).syncMailboxes(*account.id, generator.mailboxes(*account.id), true);
        accounts.push_back(account);
    }

    // Only the ingestion is timed, not the generator.
    std::chrono::steady_clock::duration elapsed{};
    std::int64_t applied = 0;
    for (size_t batchIndex = 0; applied < total; ++batchIndex) {
        const Account& account = accounts[batchIndex % accounts.size()];
        std::vector<RemoteMessage> batch;
        while (batch.size() < batchSize && applied + static_cast<std::int64_t>(batch.size()) < total) {
            batch.push_back(generator.next(account));
        }
        applied += static_cast<std::int64_t>(batch.size());
        const auto started = std::chrono::steady_clock::now();
        Ingestion(store).applyRemoteMessages(*account.id, std::move(batch));
        elapsed += std::chrono::steady_clock::now() - started;
    }
    const double seconds = std::chrono::duration<double>(elapsed).count();
    std::printf("ingest: %lld messages in %.2f s, %.0f msg/s\n", static_cast<long long>(applied), seconds,
        seconds > 0 ? static_cast<double>(applied) / seconds : 0.0);
    return 0;
}

}  // namespace corvane::bench
