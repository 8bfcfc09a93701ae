#include "Automation/AfterSyncAutomation.h"

#include "Automation/FollowUpStore.h"
#include "Automation/RuleStore.h"
#include "Automation/ScreenerStore.h"
#include "Platform/Log.h"

#include <exception>
#include <string>

namespace corvane {

namespace {

constexpr std::string_view logCategory = "automation";

template <class Step>
std::int64_t countOrZero(std::int64_t accountId, const char* failure, Step&& step) noexcept
{
    try {
        return step();
    } catch (...) {
        Log::error(logCategory,
            std::string(failure) + std::to_string(accountId) + ": " + Log::describe(std::current_exception()));
        return 0;
    }
}

}  // namespace

AfterSyncAutomation::AfterSyncAutomation(MailStore store)
    : store_(std::move(store))
{
}

AfterSyncAutomation::Result AfterSyncAutomation::run(std::int64_t accountId) const noexcept
{
    Result result;
    // Screened first, so the rules never act on mail the screener holds or has blocked.
    result.screenedMoves = countOrZero(accountId, "Screenern kunde inte sortera ny post för konto ",
        [&] { return ScreenerStore(store_).screenNewMail(accountId, store_.clock().now()); });
    result.ruleActions = countOrZero(accountId, "Reglerna kunde inte köras på ny post för konto ",
        [&] { return RuleStore(store_).applyRulesToNewMail(accountId).actions; });
    // Every account's reminders: an answer may have arrived with this sync. Queues nothing.
    try {
        FollowUpStore(store_).processFollowUps(store_.clock().now());
    } catch (...) {
        Log::error(logCategory, "Uppföljningarna kunde inte kontrolleras: " + Log::describe(std::current_exception()));
    }
    return result;
}

}  // namespace corvane
