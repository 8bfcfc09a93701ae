/*
 * Keeps a snapshot of the stored rules and changes them through a work queue. Each edit goes
 * through change(), which runs the write and then reads the rules back in the same job; the result
 * reaches show(), which replaces the snapshot.
 */
#include "App/Rules/RuleList.h"

#include "App/StoreWorkRun.h"
#include "Automation/RuleStore.h"
#include "Platform/Log.h"

#include <algorithm>
#include <utility>

namespace corvane {

namespace {

constexpr std::string_view logCategory = "app";

}  // namespace

RuleList::RuleList(AppContext& context, QObject* parent)
    : QObject(parent)
    , work_(context, *this, "regellistan")
{
}

RuleList::~RuleList()
{
    shutdown();
}

void RuleList::shutdown()
{
    work_.shutdown();
}

void RuleList::show(std::vector<MailRule> rules)
{
    // An equal list is not signalled, so the read after a successful move() does not make the view
    // redraw a second time.
    if (rules != rules_) {
        rules_ = std::move(rules);
        emit rulesChanged();
    }
}

void RuleList::reload()
{
    // An empty function skips the write and leaves just the read.
    change({});
}

void RuleList::change(std::function<void(const MailStore&)> write)
{
    const bool queued = work_.run<std::vector<MailRule>>(
        [write = std::move(write)](const MailStore& store) {
            if (write) {
                // A failed write is caught here so that the read below still runs; the list then
                // returns to the stored state, for instance when a new order was shown but not
                // saved.
                try {
                    write(store);
                } catch (...) {
                    Log::warning(logCategory, "Regeln kunde inte ändras: " + Log::describe(std::current_exception()));
                }
            }
            return RuleStore(store).rules();
        },
        [this](const AsyncResult<std::vector<MailRule>>& result) {
            if (!result.succeeded()) {
                Log::warning(logCategory, "Reglerna kunde inte läsas: " + Log::describe(result.error()));
            }
            show(result.succeeded() ? result.value() : std::vector<MailRule>{});
        });
    // Nothing was queued, so no callback will come and the list is emptied here.
    if (!queued) {
        show({});
    }
}

void RuleList::setEnabled(std::int64_t ruleId, bool enabled)
{
    change([ruleId, enabled](const MailStore& store) { RuleStore(store).setRuleEnabled(ruleId, enabled); });
}

void RuleList::remove(std::int64_t ruleId)
{
    change([ruleId](const MailStore& store) { RuleStore(store).deleteRule(ruleId); });
}

void RuleList::move(const std::set<std::size_t>& sources, std::size_t destination)
{
    std::vector<MailRule> moved;
    std::vector<MailRule> staying;
    // The destination counts positions in the old list, so insertAt counts just the staying rules
    // before it. With A B C D, sources {0, 2} and destination 3, B and D stay, insertAt is 1 and
    // the result is B A C D.
    std::size_t insertAt = 0;
    for (std::size_t index = 0; index < rules_.size(); ++index) {
        if (sources.contains(index)) {
            moved.push_back(rules_[index]);
            continue;
        }
        if (index < destination) {
            ++insertAt;
        }
        staying.push_back(rules_[index]);
    }
    // Positions past the end match no rule; if none matched, nothing is shown or stored.
    if (moved.empty()) {
        return;
    }
    staying.insert(staying.begin() + static_cast<std::ptrdiff_t>(insertAt), moved.begin(), moved.end());
    std::vector<std::int64_t> ids;
    for (const MailRule& rule : staying) {
        if (rule.id) {
            ids.push_back(*rule.id);
        }
    }
    // The ids are gathered before this, since show() takes over the list.
    show(std::move(staying));
    change([ids = std::move(ids)](const MailStore& store) { RuleStore(store).reorderRules(ids); });
}

}  // namespace corvane
