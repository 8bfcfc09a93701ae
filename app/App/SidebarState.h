#pragma once

#include "CoreModel/Account.h"
#include "CoreModel/AccountTree.h"
#include "CoreModel/Mailbox.h"
#include "CoreModel/QueueSummary.h"

#include <QObject>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace corvane {

class AppContext;
struct SidebarSnapshot;
template <class Value>
class LiveQuery;

// The values the sidebar shows beside the selection, kept current by one observation of the
// store: the account trees and the counts of the smart mailboxes and the queue. The observation
// starts once the database is open. A failed read turns the model's state failed and keeps the
// last values; the next good read makes it ready again.
//
// A field whose type compares equal signals only when a new value differs; the queue summary
// signals on every read. GUI thread only.
class SidebarState : public QObject {
    Q_OBJECT

public:
    explicit SidebarState(AppContext& context, QObject* parent = nullptr);
    ~SidebarState() override;

    // Stops the observation; the values stay readable.
    void shutdown();

    const std::vector<AccountTree>& accountTrees() const noexcept { return accountTrees_; }
    std::int64_t unifiedUnreadCount() const noexcept { return unifiedUnreadCount_; }
    const QueueSummary& queueSummary() const noexcept { return queueSummary_; }
    std::int64_t snoozedCount() const noexcept { return snoozedCount_; }
    std::int64_t flaggedCount() const noexcept { return flaggedCount_; }
    std::int64_t scheduledCount() const noexcept { return scheduledCount_; }
    std::int64_t screenerPendingCount() const noexcept { return screenerPendingCount_; }
    bool screenerInUse() const noexcept { return screenerInUse_; }
    void setScreenerInUse(bool inUse);

    // Every favourite mailbox, trees in order, each tree's mailboxes in stored order.
    std::vector<Mailbox> favorites() const;
    // The account of the first tree with that id.
    std::optional<Account> account(std::int64_t id) const;
    // The first mailbox with that id, trees and their mailboxes in order.
    std::optional<Mailbox> mailbox(std::int64_t id) const;

signals:
    void accountTreesChanged();
    void unifiedUnreadCountChanged();
    void queueSummaryChanged();
    void snoozedCountChanged();
    void flaggedCountChanged();
    void scheduledCountChanged();
    void screenerPendingCountChanged();
    void screenerInUseChanged();
    // A read was applied: every value above is the store's as of one commit.
    void applied();

private:
    void observe();
    void delivered();
    void apply(const SidebarSnapshot& snapshot);

    AppContext& context_;
    std::vector<AccountTree> accountTrees_;
    std::int64_t unifiedUnreadCount_ = 0;
    QueueSummary queueSummary_;
    std::int64_t snoozedCount_ = 0;
    std::int64_t flaggedCount_ = 0;
    std::int64_t scheduledCount_ = 0;
    std::int64_t screenerPendingCount_ = 0;
    bool screenerInUse_ = false;
    std::unique_ptr<LiveQuery<SidebarSnapshot>> observation_;
    bool stopped_ = false;
};

}  // namespace corvane
