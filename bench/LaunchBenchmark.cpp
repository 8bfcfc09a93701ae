#include "Benchmarks.h"

#include "BenchTiming.h"
#include "Storage/AppDatabase.h"
#include "Database/Connection.h"
#include "Storage/MessageListStore.h"
#include "Storage/SidebarStore.h"
#include "Queue/QueueStore.h"

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace corvane::bench {

namespace {

using Milliseconds = std::chrono::duration<double, std::milli>;

struct Step {
    std::string name;
    std::function<std::size_t(Connection&)> read;
    std::vector<double> milliseconds;
    std::size_t rows = 0;
};

}  // namespace

// The reads between the application's start and the first rows of its message list, each timed
// on its own: opening the database, the sidebar's reads (those of the application's sidebar
// snapshot, in its order) and the first page of the unified inbox. The application runs the
// sidebar and the list on two reader connections at once; here they run one after the other.
// With --cold, each run starts with the database's files out of the page cache.
int runLaunch(const BenchArguments& arguments)
{
    const StorageLocation location{arguments.required("data-dir")};
    const bool cold = arguments.flag("cold");
    const int runs = static_cast<int>(arguments.number("runs", cold ? 10 : 50));
    if (runs < 1) {
        throw std::invalid_argument("--runs must be at least 1");
    }
    const auto now = std::chrono::system_clock::now();
    constexpr std::int64_t listLimit = 500;

    std::vector<Step> steps;
    steps.push_back(
        {"sidebar: account trees", [](Connection& db) { return SidebarStore::accountTrees(db).size(); }, {}, 0});
    steps.push_back({"sidebar: unified unread count",
        [](Connection& db) { return static_cast<std::size_t>(SidebarStore::unifiedUnreadCount(db)); }, {}, 0});
    steps.push_back({"sidebar: queue summary",
        [](Connection& db) { return static_cast<std::size_t>(QueueStore::queueSummary(db).waiting); }, {}, 0});
    steps.push_back({"sidebar: snoozed count",
        [](Connection& db) { return static_cast<std::size_t>(SidebarStore::snoozedCount(db)); }, {}, 0});
    steps.push_back({"sidebar: flagged count",
        [](Connection& db) { return static_cast<std::size_t>(SidebarStore::flaggedCount(db)); }, {}, 0});
    steps.push_back({"list: unified inbox",
        [now](Connection& db) {
            return MessageListStore::messageSummaries(db, MailboxSelection::unifiedInbox(), listLimit, now).size();
        },
        {}, 0});

    std::vector<double> openMilliseconds;
    std::vector<double> totalMilliseconds;
    // Warm runs start from a cache the first runs filled.
    const int warmUps = cold ? 0 : 3;
    for (int run = 0; run < warmUps + runs; ++run) {
        if (cold) {
            dropFromPageCache(location);
        }
        const auto started = std::chrono::steady_clock::now();
        const std::shared_ptr<AppDatabase> database = AppDatabase::open(location);
        const auto opened = std::chrono::steady_clock::now();
        database->reader().read([&](Connection& db) {
            for (Step& step : steps) {
                const auto stepStarted = std::chrono::steady_clock::now();
                step.rows = step.read(db);
                if (run >= warmUps) {
                    step.milliseconds.push_back(Milliseconds(std::chrono::steady_clock::now() - stepStarted).count());
                }
            }
            return 0;
        });
        if (run >= warmUps) {
            openMilliseconds.push_back(Milliseconds(opened - started).count());
            totalMilliseconds.push_back(Milliseconds(std::chrono::steady_clock::now() - started).count());
        }
    }

    const std::string prefix = cold ? "cold " : "";
    printTiming(prefix + "open database", 0, summarise(openMilliseconds));
    for (Step& step : steps) {
        printTiming(prefix + step.name, step.rows, summarise(std::move(step.milliseconds)));
    }
    printTiming(prefix + "launch reads in all", 0, summarise(totalMilliseconds));
    return 0;
}

}  // namespace corvane::bench
