#include "Sync/InboxWatcher.h"

#include "Providers/InboxWatching.h"
#include "Sync/Ingestion/Ingestion.h"

#include <algorithm>
#include <cmath>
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
    return std::min(5.0 * static_cast<double>(failures), policy.imapInboxFallback);
}

double InboxWatcher::shortEndWait(std::int64_t shortEnds, const SyncCoordinator::Policy& policy)
{
    const double exponent = static_cast<double>(std::max<std::int64_t>(shortEnds - 1, 0));
    return std::min(policy.failureBase * std::pow(2.0, exponent), policy.failureMax);
}

void InboxWatcher::run(std::stop_token stop)
{
    std::int64_t failures = 0;
    std::int64_t shortEnds = 0;
    const auto sleep = [&](double seconds) { clock_->sleepUntil(Clock::after(clock_->now(), seconds), stop); };

    while (!stop.stop_requested()) {
        if (!links_.isOnline() || isBlocked()) {
            sleep(policy_.imapInboxFallback);
            continue;
        }

        const Clock::TimePoint started = clock_->now();
        bool failed = false;
        try {
            engine_->watchInbox(stop);
        } catch (...) {
            failed = true;
        }

        if (!failed) {
            afterSync(stop);
            if (stop.stop_requested()) {
                return;
            }
            failures = 0;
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
            engine_->syncInbox();
            synced = true;
        } catch (...) {
            // Only the backoff below answers a failed fallback.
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
    } catch (...) {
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
    } catch (...) {
        // The automation's failure must not end the watcher; the next sync runs it again.
    }
    if (queued) {
        links_.queueDue(accountId_);
    }
}

}  // namespace corvane
