/*
 * Runs the due work against the store in a fixed order: snoozes, then follow-ups, then the two
 * next due times, the earlier of which becomes the sleep. These steps go through attempt(), which
 * turns an exception into a log entry and an empty optional, so a failed step leaves its default
 * in the Result and the later ones still run. The due times are read after the processing, so they
 * reflect what it changed.
 */
#include "Automation/WakePass.h"

#include "Automation/FollowUpStore.h"
#include "Automation/SnoozeStore.h"
#include "Database/Connection.h"
#include "Database/Statement.h"
#include "Platform/Log.h"

#include <algorithm>
#include <exception>
#include <string>
#include <vector>

namespace corvane {

namespace {

constexpr std::string_view logCategory = "automation";

// The step's value; nothing when it failed, which is logged.
template <class Step>
auto attempt(const char* failure, Step&& step) noexcept -> std::optional<decltype(step())>
{
    try {
        return step();
    } catch (...) {
        Log::error(logCategory, std::string(failure) + Log::describe(std::current_exception()));
        return std::nullopt;
    }
}

std::set<std::int64_t> accountsOf(const MailStore& store, const std::vector<std::int64_t>& messageIds)
{
    return store.database()->reader().read([&](Connection& db) {
        std::set<std::int64_t> accounts;
        Statement statement = db.prepare("SELECT account_id FROM message WHERE id = ?");
        for (const std::int64_t id : messageIds) {
            // A statement that has been stepped must be reset before it takes the next id. An id
            // without a row adds no account, and the set drops repeated accounts.
            statement.reset();
            statement.bindAll(id);
            if (statement.step()) {
                accounts.insert(statement.columnInt64(0));
            }
        }
        return accounts;
    });
}

}  // namespace

WakePass::Result WakePass::run(const MailStore& store) noexcept
{
    Result result;
    const SnoozeStore snoozes(store);
    const FollowUpStore followUps(store);

    if (const auto woken = attempt(
            "Slumrande meddelanden kunde inte väckas: ", [&] { return snoozes.wakeDueSnoozes(store.clock().now()); })) {
        result.accountsToWake = attempt("Väckta meddelandens konton kunde inte läsas: ", [&] {
            return accountsOf(store, *woken);
        }).value_or(std::set<std::int64_t>{});
    }
    if (const auto run = attempt("Uppföljningarna kunde inte kontrolleras: ",
            [&] { return followUps.processFollowUps(store.clock().now()); })) {
        result.followUpsChanged = run->changedAnything();
    }

    const auto nextWake = attempt("Nästa väckning kunde inte läsas: ", [&] { return snoozes.nextSnoozeWake(); });
    const auto nextDue = attempt("Nästa uppföljning kunde inte läsas: ", [&] { return followUps.nextFollowUpDue(); });
    std::optional<TimePoint> next;
    // value_or strips the outer optional, so a failed read and an empty schedule both count as no
    // candidate. With neither present, the pass sleeps for longestSleep.
    for (const auto& candidate : {nextWake.value_or(std::nullopt), nextDue.value_or(std::nullopt)}) {
        if (candidate && (!next || *candidate < *next)) {
            next = candidate;
        }
    }
    // The clock is read again here, so the time the steps took is not added to the sleep.
    result.sleep = sleepUntil(next, store.clock().now());
    return result;
}

std::chrono::system_clock::duration WakePass::sleepUntil(std::optional<TimePoint> next, TimePoint now)
{
    if (!next) {
        return longestSleep;
    }
    const std::chrono::system_clock::duration shortest = shortestSleep;
    const std::chrono::system_clock::duration longest = longestSleep;
    if (*next <= now) {
        return shortest;
    }
    // A due time 10 s ahead gives 10 s, one 200 ms ahead gives 1 s, and one 5 minutes ahead gives
    // 60 s.
    return std::clamp<std::chrono::system_clock::duration>(*next - now, shortest, longest);
}

}  // namespace corvane
