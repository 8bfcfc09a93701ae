#include "BenchTiming.h"
#include "Benchmarks.h"

#include "CoreModel/Account.h"
#include "FakeGmailServer.h"
#include "Providers/Gmail/GmailSync.h"
#include "Storage/AccountStore.h"
#include "Storage/AppDatabase.h"
#include "Storage/MailStore.h"
#include "Storage/StorageLocation.h"
#include "TemporaryDirectory.h"

#include <nlohmann/json.hpp>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace corvane::bench {

namespace {

// Plain inbox mail of a kilobyte or so, one minute apart, so the listing order is fixed.
nlohmann::json generatedMailbox(std::int64_t count)
{
    nlohmann::json messages = nlohmann::json::array();
    for (std::int64_t i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        const std::string minute = std::to_string(i % 60);
        const std::string hour = std::to_string(i / 60 % 24);
        const std::string day = std::to_string(1 + i / 1440 % 28);
        std::string raw = "From: Sender " + std::to_string(i % 97) + " <sender" + std::to_string(i % 97)
            + "@example.org>\r\nTo: anna@example.com\r\nSubject: Report " + n
            + " on the quarterly figures\r\nDate: " + day + " Mar 2025 " + hour + ":" + minute
            + ":00 +0000\r\nMessage-ID: <bench-" + n + "@example.org>\r\nContent-Type: text/plain\r\n\r\n";
        for (int line = 0; line < 8; ++line) {
            raw += "The quarterly figures are attached below for review before the meeting.\r\n";
        }
        messages.push_back(
            {{"raw", raw}, {"labelIds", i % 5 == 0 ? nlohmann::json{"INBOX", "UNREAD"} : nlohmann::json{"INBOX"}}});
    }
    return {{"messages", messages}};
}

// A store in a new data folder, and the Gmail account the engine syncs into.
MailStore newStore(const std::filesystem::path& folder)
{
    const StorageLocation location{folder};
    return MailStore(AppDatabase::open(location), BlobStore(location.blobsDirectory()));
}

std::int64_t gmailAccount(const MailStore& store)
{
    return *AccountStore(store)
                .save(Account{.kind = AccountKind::gmail,
                    .email = "anna@example.com",
                    .displayName = "anna@example.com",
                    .color = "blue"})
                .id;
}

}  // namespace

// Seeds the loopback Gmail server with N generated inbox messages, then times (a) fetching the
// metadata of all of them one after another through the client, storing nothing, and (b) a first
// full sync of the account through the engine into a fresh database, taking all N.
int runGmailSync(const BenchArguments& arguments)
{
    const std::int64_t count = arguments.number("messages", 10'000);
    if (count < 1) {
        throw std::invalid_argument("--messages must be at least 1");
    }
    testing::TemporaryDirectory folder;
    testing::FakeGmailServer server;
    const nlohmann::json seeded = server.reset(generatedMailbox(count));
    const GmailAPI api(
        server.transport(), 4, std::nullopt, [](bool, std::stop_token) { return std::string("bench"); },
        SystemClock::shared(), server.base());

    auto started = std::chrono::steady_clock::now();
    for (const auto& reference : seeded.at("messages")) {
        api.messageMetadata(reference.at("id").get<std::string>());
    }
    const double fetchSeconds = secondsSince(started);

    const MailStore store = newStore(folder.path());
    const std::int64_t accountId = gmailAccount(store);
    GmailSync engine(accountId, store, api, static_cast<int>(count), GmailSync::defaultConcurrency);

    started = std::chrono::steady_clock::now();
    const SyncResult result = engine.sync({});
    const double syncSeconds = secondsSince(started);
    if (result.updated != count) {
        throw std::runtime_error(
            "the sync stored " + std::to_string(result.updated) + " messages, not " + std::to_string(count));
    }

    std::printf("gmail-sync: %lld messages, fetch %.2f s, sync %.2f s, ratio %.2f\n", static_cast<long long>(count),
        fetchSeconds, syncSeconds, syncSeconds / fetchSeconds);
    return 0;
}

// Seeds the loopback Gmail server with N small inbox messages and makes it pad every metadata
// answer with P header entries nobody asked for (a hostile server), then runs a first full sync
// with C requests in flight and prints the process's peak resident memory and how the sync ended.
int runGmailLargeAnswers(const BenchArguments& arguments)
{
    const std::int64_t count = arguments.number("messages", 4);
    const std::int64_t padding = arguments.number("padding", 900'000);
    const std::int64_t concurrency = arguments.number("concurrency", 4);
    if (count < 1 || padding < 0 || concurrency < 1) {
        throw std::invalid_argument("--messages and --concurrency must be at least 1, --padding at least 0");
    }
    testing::TemporaryDirectory folder;
    testing::FakeGmailServer server;
    server.reset(generatedMailbox(count));
    server.control("settings", {{"metadataPadding", padding}});
    const GmailAPI api(
        server.transport(), 0, std::nullopt, [](bool, std::stop_token) { return std::string("bench"); },
        SystemClock::shared(), server.base());

    const MailStore store = newStore(folder.path());
    const std::int64_t accountId = gmailAccount(store);
    GmailSync engine(accountId, store, api, static_cast<int>(count), static_cast<int>(concurrency));
    const auto peakMegabytes = [] {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        return static_cast<double>(usage.ru_maxrss) / 1024.0;
    };
    const double before = peakMegabytes();
    std::string outcome;
    try {
        outcome = "stored " + std::to_string(engine.sync({}).updated);
    } catch (const std::exception& error) {
        outcome = std::string("failed: ") + error.what();
    }
    std::printf("gmail-large-answers: %lld messages padded with %lld headers, concurrency %lld: peak %.0f MB "
                "(%.0f MB before the sync), %s\n",
        static_cast<long long>(count), static_cast<long long>(padding), static_cast<long long>(concurrency),
        peakMegabytes(), before, outcome.c_str());
    return 0;
}

}  // namespace corvane::bench
