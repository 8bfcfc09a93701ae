/*
 * Repeats one cycle on the watcher's thread: hold a push open through the engine, act on how it
 * ended, then sleep before the next attempt. A normal end runs the after-sync hook and reconnects;
 * a failed one is answered with a single inbox sync and a wait that grows with the failure count.
 * The stop token is handed to the push, the sync and the sleeps, so a stop request can reach the
 * cycle while it blocks.
 */
#include "Sync/InboxWatcher.h"

#include "Ingestion/Ingestion.h"
#include "Platform/Log.h"
#include "Providers/InboxWatching.h"
#include "Sync/ActionFailure.h"

#include <algorithm>
#include <exception>
#include <utility>

namespace corvane {

InboxWatcher::InboxWatcher(std::int64_t accountId, std::shared_ptr<InboxWatching> engine, MailStore store,
    std::shared_ptr<const Clock> clock, const SyncCoordinator::Policy& policy, Links links)
    : accountId_(accountId)
    , engine_(std::move(engine))
    , store_(std::move(store))
    , clock_(std::move(clock))
    , policy_(policy)
    , links_(std::move(links))
{
}

double InboxWatcher::failureWait(std::int64_t failures, const SyncCoordinator::Policy& policy)
{
    // With a fallback of 60 s, failures 1, 2 and 3 give 5, 10 and 15 s, and from the 12th on the
    // wait stays at 60 s.
    return std::min(5.0 * static_cast<double>(failures), policy.imapInboxFallback);
}

double InboxWatcher::shortEndWait(std::int64_t shortEnds, const SyncCoordinator::Policy& policy)
{
    return policy.failureBackoff(shortEnds);
}

void InboxWatcher::run(std::stop_token stop)
{
    // Two separate counts: a push that ends normally clears failures, while shortEnds is cleared
    // just by one that lasted long enough, so a failure in between does not reset it.
    std::int64_t failures = 0;
    std::int64_t shortEnds = 0;
    const auto sleep = [&](double seconds) { clock_->sleepUntil(Clock::after(clock_->now(), seconds), stop); };

    while (!stop.stop_requested()) {
        // The state is polled: coming back online does not cut this sleep short, so the push may
        // resume up to one fallback wait later.
        if (!links_.isOnline() || isBlocked()) {
            sleep(policy_.imapInboxFallback);
            continue;
        }

        const Clock::TimePoint started = clock_->now();
        std::exception_ptr failure;
        try {
            engine_->watchInbox(stop);
        } catch (const std::exception&) {
            failure = std::current_exception();
        }
        const bool failed = failure != nullptr;
        // A push cut short by the stop is no failure worth a line.
        if (failed && !stop.stop_requested()) {
            Log::info(Log::Category::sync,
                "Bevakningen av inkorgen för " + Log::accountText(accountId_)
                    + " kunde inte starta: " + ActionFailure::code(failure));
        }

        if (!failed) {
            afterSync(stop);
            if (stop.stop_requested()) {
                return;
            }
            failures = 0;
            // Less than 10 s since the start counts as a short end and waits by the backoff;
            // otherwise the push reconnects after 1 s.
            if (clock_->now() - started < shortestHealthyWatch) {
                ++shortEnds;
                sleep(shortEndWait(shortEnds, policy_));
            } else {
                shortEnds = 0;
                sleep(1);
            }
            continue;
        }

        ++failures;
        if (stop.stop_requested()) {
            return;
        }
        bool synced = false;
        try {
            engine_->syncInbox(stop);
            synced = true;
        } catch (const std::exception&) {
            // Only the backoff below answers a failed fallback.
            Log::info(Log::Category::sync,
                "Synkroniseringen av inkorgen för " + Log::accountText(accountId_)
                    + " misslyckades: " + ActionFailure::code(std::current_exception()));
        }
        if (synced) {
            afterSync(stop);
        }
        sleep(failureWait(failures, policy_));
    }
}

bool InboxWatcher::isBlocked() const
{
    try {
        return Ingestion(store_).problem(accountId_).has_value();
    } catch (const std::exception& error) {
        Log::error(
            Log::Category::sync, "Kunde inte läsa problemet för " + Log::accountText(accountId_) + ": " + error.what());
        // An unreadable problem counts as none, so a database error does not keep the push from
        // being tried.
        return false;
    }
}

void InboxWatcher::afterSync(std::stop_token stop) const
{
    // A push that ended because the watcher is being cancelled brought nothing new to act on, and
    // the application may be on its way out.
    if (stop.stop_requested()) {
        return;
    }
    bool queued = false;
    try {
        queued = links_.afterSync(accountId_);
    } catch (const std::exception& error) {
        // The automation's failure must not end the watcher; the next sync runs it again.
        Log::error(Log::Category::sync,
            "Automatiken efter synkronisering misslyckades för " + Log::accountText(accountId_) + ": " + error.what());
    }
    // queued is still false when the hook threw, so the coordinator is woken just for actions the
    // hook reported.
    if (queued) {
        links_.queueDue(accountId_);
    }
}

}  // namespace corvane
