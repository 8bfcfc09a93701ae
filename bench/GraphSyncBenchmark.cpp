/*
 * Reads the same generated Graph inbox twice, first with a bare client that only counts messages,
 * then with the sync engine writing to a store, and prints both times and their ratio. Both
 * clients come from one factory, so they share the server, retry limit and token. Each pass is
 * checked against the requested count, and a mismatch throws before any figures are printed.
 */
#include "BenchTiming.h"
#include "Benchmarks.h"

#include "CoreModel/Account.h"
#include "FakeGraphServer.h"
#include "Providers/Graph/GraphAPI.h"
#include "Providers/Graph/GraphSync.h"
#include "Storage/AccountStore.h"
#include "Storage/AppDatabase.h"
#include "Storage/MailStore.h"
#include "Storage/StorageLocation.h"
#include "SyncDataFolder.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

namespace corvane::bench {

namespace {

// Inbox mail with a preview of a few hundred characters; every four messages share a
// conversation, so threads form.
nlohmann::json generatedMessages(std::int64_t count)
{
    nlohmann::json messages = nlohmann::json::array();
    const std::string paragraph = "The quarterly figures are attached below for review before the meeting. "
                                  "Please send comments by Friday so that the summary can go out on time. ";
    for (std::int64_t i = 0; i < count; ++i) {
        const std::string sender = "sender" + std::to_string(i % 97) + "@example.org";
        std::string text;
        // Bodies repeat the paragraph two to five times: message 0 has two, message 3 has five,
        // message 4 two again.
        for (std::int64_t line = 0; line < 2 + i % 4; ++line) {
            text += paragraph;
        }
        // The brace depth decides the JSON shape: "from" becomes an object, while the extra pair
        // around "to" makes it an array holding one object.
        messages.push_back({{"subject", "Report " + std::to_string(i) + " on the quarterly figures"},
            {"from", {{"name", "Sender " + std::to_string(i % 97)}, {"address", sender}}},
            {"to", {{{"address", "anna@example.com"}}}},
            {"conversationId", "bench-conversation-" + std::to_string(i / 4)}, {"isRead", i % 3 == 0},
            {"body", {{"contentType", "text"}, {"content", text}}}});
    }
    return messages;
}

}  // namespace

// Seeds the loopback Graph server's inbox with N generated messages, then times (a) the inbox's
// delta paged through with the bare client, storing nothing, and (b) a first sync of the account
// through the engine into a fresh data folder: the folder list, every folder's delta and the
// store's writes.
int runGraphSync(const BenchArguments& arguments)
{
    const std::int64_t count = arguments.number("messages", 10'000);
    if (count < 1) {
        throw std::invalid_argument("--messages must be at least 1");
    }
    // Declared before the store and the engine, so it is destroyed after them and the folder
    // object outlives whatever uses its path.
    const SyncDataFolder dataFolder(arguments);
    const std::filesystem::path& dataDirectory = dataFolder.path();

    testing::FakeGraphServer server;
    server.reset({{"messages", generatedMessages(count)}});
    const SystemClock clock;
    // Builds a new client at each call. It captures the server and the clock by reference, so both
    // have to stay alive while it can still be called.
    const auto api = [&] {
        return GraphAPI(
            server.transport(), GraphSync::maxRetries, std::nullopt,
            [](bool, std::stop_token) { return std::string("bench-token"); }, clock, server.base());
    };

    auto started = std::chrono::steady_clock::now();
    std::size_t paged = 0;
    {
        // The block ends the bare client's life before the sync starts, and its destruction still
        // falls within the paging time.
        const GraphAPI client = api();
        GraphDeltaPage page = client.startDelta(
            server.folderId("inbox"), clock.now() - std::chrono::hours(24 * GraphSync::defaultInitialWindowDays));
        // The first page comes from startDelta and not from a link, so it is counted here; the
        // loop then counts each following page until one has no nextLink.
        paged += page.messages.size();
        while (page.nextLink) {
            page = client.delta(*page.nextLink);
            paged += page.messages.size();
        }
    }
    const double pagingSeconds = secondsSince(started);
    // Stops before the slower sync if paging did not see exactly N messages, since the ratio would
    // then compare unequal work.
    if (paged != static_cast<std::size_t>(count)) {
        throw std::runtime_error(
            "the server held " + std::to_string(paged) + " messages, not " + std::to_string(count));
    }

    const StorageLocation location{dataDirectory};
    MailStore store(AppDatabase::open(location), BlobStore(location.blobsDirectory()));
    // The account has to be saved first, because the engine is constructed with the id that the
    // store assigns.
    const std::int64_t accountId = *AccountStore(store)
                                        .save(Account{.kind = AccountKind::graph,
                                            .email = "anna@example.com",
                                            .displayName = "anna@example.com",
                                            .color = "blue"})
                                        .id;
    GraphSync engine(accountId, store, api());

    // The clock restarts only now, so opening the database and saving the account are not part of
    // the sync time.
    started = std::chrono::steady_clock::now();
    const SyncResult result = engine.sync({});
    const double syncSeconds = secondsSince(started);
    if (result.updated != count) {
        throw std::runtime_error(
            "the sync stored " + std::to_string(result.updated) + " messages, not " + std::to_string(count));
    }

    // A ratio of 2.50, say 2 s of paging and 5 s of sync, means the engine took two and a half
    // times as long as the bare client.
    std::printf("graph-sync: %lld messages, delta paging %.2f s, first sync %.2f s, ratio %.2f\n",
        static_cast<long long>(count), pagingSeconds, syncSeconds, syncSeconds / pagingSeconds);
    return 0;
}

}  // namespace corvane::bench
