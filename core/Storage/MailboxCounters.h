#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <unordered_map>

namespace corvane {

class Connection;

// The unread and total counters of mailboxes, kept up to date by what a write changed rather
// than by counting a mailbox's rows again, which costs as much as the mailbox is large.
//
// A difference is only as good as the counters it is added to. They are exact after a full
// recount, but the offline queue adjusts them by increments that may miss (a message held in
// the screener), and a new mailbox starts with the server's figures. So the ledger remembers,
// for each mailbox, the counters this process last wrote as an exact count, and a write adds
// its differences only where the stored counters still equal those; anywhere else it counts
// in full. Counters therefore always equal a full recount of the rows.
class MailboxCounters {
public:
    struct Counts {
        std::int64_t unread = 0;
        std::int64_t total = 0;
        bool operator==(const Counts&) const = default;
    };

    // What one write changed, collected as it goes and written by apply before it commits.
    class Changes {
    public:
        // A message (unread when it counts as unread: unseen and not held in the screener)
        // gained or lost its link to the mailbox.
        void linked(std::int64_t mailboxId, bool unread);
        void unlinked(std::int64_t mailboxId, bool unread);
        // A linked message started or stopped counting as unread.
        void unreadChanged(std::int64_t mailboxId, bool unread);
        // A linked message changed without changing the counts: the counters are still checked.
        void touched(std::int64_t mailboxId) { changes_.try_emplace(mailboxId); }
        // Someone else changed the mailbox's rows or counters in this write: count it in full.
        void recountFully(std::int64_t mailboxId);

        bool empty() const { return changes_.empty() && full_.empty(); }

    private:
        friend class MailboxCounters;
        std::map<std::int64_t, Counts> changes_;
        std::set<std::int64_t> full_;
    };

    // Writes the counters of every mailbox the changes name, inside the caller's write, and
    // returns the counters written. The mailboxes are forgotten until the caller, once the
    // write has committed, hands the result to remember: a write that rolls back leaves them
    // to a full count.
    std::map<std::int64_t, Counts> apply(Connection& db, const Changes& changes);
    // Called after the commit of the write whose apply returned these counts.
    void remember(const std::map<std::int64_t, Counts>& written);
    // After writes that may create mailboxes or reuse a deleted mailbox's id.
    void forgetAll();

private:
    std::optional<Counts> known(std::int64_t mailboxId) const;

    mutable std::mutex mutex_;
    std::unordered_map<std::int64_t, Counts> known_;
};

}  // namespace corvane
