#pragma once

#include "App/StoreWork.h"
#include "Automation/MailRule.h"

#include <QObject>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <set>
#include <vector>

namespace corvane {

class AppContext;
class MailStore;

// The rules pane's list: the stored rules as last read, in the order they run, with switching,
// deleting and reordering. The list is a snapshot read when the pane asks and after each change
// made here, not an observation. Store work runs on its own worker; a failed change is logged and
// the reload that follows shows what is stored. Without a ready store the list is empty.
//
// GUI thread only. Every new list signals rulesChanged().
class RuleList : public QObject {
    Q_OBJECT

public:
    explicit RuleList(AppContext& context, QObject* parent = nullptr);
    ~RuleList() override;

    void shutdown();

    const std::vector<MailRule>& rules() const noexcept { return rules_; }

    void reload();
    void setEnabled(std::int64_t ruleId, bool enabled);
    void remove(std::int64_t ruleId);
    // Moves the rules at the positions before the rule at `destination` (at the end when it is
    // the count), keeping their order; the list shows it at once, then the order is stored.
    void move(const std::set<std::size_t>& sources, std::size_t destination);

    // Blocks until the work queued so far has run. For tests.
    void waitForWork() { work_.waitUntilIdle(); }

signals:
    void rulesChanged();

private:
    // The change on the worker, then a read of every rule.
    void change(std::function<void(const MailStore&)> write);
    void show(std::vector<MailRule> rules);

    std::vector<MailRule> rules_;
    StoreWork work_;
};

}  // namespace corvane
