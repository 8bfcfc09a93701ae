/*
 * Runs the automation for one account and keeps a second run of that account from working beside
 * it. run() claims the account with begin(), repeats the screener and the rules until goAgain()
 * gives the claim back, then checks the follow-ups once. The claims sit in a mutex-guarded map
 * shared by copies of the object: an entry means that a run is going, and its flag that another
 * pass is wanted.
 */
#include "Automation/AfterSyncAutomation.h"

#include "Automation/FollowUpStore.h"
#include "Automation/RuleStore.h"
#include "Automation/ScreenerStore.h"
#include "Platform/Log.h"

#include <exception>
#include <string>

namespace corvane {

namespace {

template <class Step>
std::int64_t countOrZero(std::int64_t accountId, const char* failure, Step&& step) noexcept
{
    try {
        return step();
    } catch (...) {
        Log::error(Log::Category::automation,
            std::string(failure) + std::to_string(accountId) + ": " + Log::describe(std::current_exception()));
        return 0;
    }
}

}  // namespace

AfterSyncAutomation::AfterSyncAutomation(MailStore store)
    : store_(std::move(store))
{
}

void AfterSyncAutomation::setBetweenStepsForTesting(std::function<void(std::int64_t)> call)
{
    betweenSteps_ = std::move(call);
}

bool AfterSyncAutomation::begin(std::int64_t accountId) const
{
    const std::lock_guard lock(runs_->mutex);
    // try_emplace leaves an existing entry alone, so a failed insertion means that a run is going.
    // Raising its flag twice is the same as once: several requests during one pass lead to one
    // more pass.
    const auto [entry, inserted] = runs_->again.try_emplace(accountId, false);
    if (!inserted) {
        entry->second = true;
    }
    return inserted;
}

bool AfterSyncAutomation::goAgain(std::int64_t accountId) const
{
    // The flag is read and the entry erased under one lock. A request therefore either comes
    // before and gets another pass, or finds no entry and starts its own run; none falls in
    // between.
    const std::lock_guard lock(runs_->mutex);
    const auto entry = runs_->again.find(accountId);
    // The entry exists, since only the run that inserted it calls this and nothing else erases it.
    if (entry->second) {
        entry->second = false;
        return true;
    }
    runs_->again.erase(entry);
    return false;
}

AfterSyncAutomation::Result AfterSyncAutomation::screenAndApplyRules(std::int64_t accountId) const noexcept
{
    Result result;
    // Screened first; the rules stop at what the screener has screened, so they never act on mail
    // it holds or has blocked, even mail stored between the two writes.
    result.screenedMoves = countOrZero(accountId, "Screenern kunde inte sortera ny post för konto ",
        [&] { return ScreenerStore(store_).screenNewMail(accountId, store_.clock().now()); });
    // The hook must not throw: it is called outside countOrZero, in a noexcept function.
    if (betweenSteps_) {
        betweenSteps_(accountId);
    }
    result.ruleActions = countOrZero(accountId, "Reglerna kunde inte köras på ny post för konto ",
        [&] { return RuleStore(store_).applyRulesToNewMail(accountId).actions; });
    return result;
}

AfterSyncAutomation::Result AfterSyncAutomation::run(std::int64_t accountId) const noexcept
{
    Result result;
    try {
        if (!begin(accountId)) {
            return result;
        }
    } catch (...) {
        // Only allocation fails here; the next sync runs it.
        Log::error(Log::Category::automation, "Automatiken kunde inte starta: " + Log::describe(std::current_exception()));
        return result;
    }
    do {
        const Result pass = screenAndApplyRules(accountId);
        // Summed over the passes, because the calls that asked for the extra ones returned zeros.
        result.screenedMoves += pass.screenedMoves;
        result.ruleActions += pass.ruleActions;
    } while (goAgain(accountId));
    // Every account's reminders: an answer may have arrived with this sync. Queues nothing.
    try {
        // The account's claim is already released here, so another run of it may be going at the
        // same time.
        FollowUpStore(store_).processFollowUps(store_.clock().now());
    } catch (...) {
        Log::error(Log::Category::automation,
            "Uppföljningarna kunde inte kontrolleras: " + Log::describe(std::current_exception()));
    }
    return result;
}

}  // namespace corvane
