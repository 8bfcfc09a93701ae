#pragma once

#include "Database/DatabasePool.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <type_traits>
#include <unordered_map>

namespace corvane {

class Connection;

// The unread and total counters of mailboxes: every change to them goes through here. A write
// records what it changed (a message gained or lost a link, a linked message became read or
// unread, or a mailbox is to be counted in full) and apply() writes the counters before the write
// commits. Counting a mailbox's rows again costs as much as the mailbox is large, so a change is
// added as a difference where that is safe.
//
// A difference is only as good as the counters it is added to, and a new mailbox starts with the
// server's figures. So the ledger remembers, for each mailbox, the counters this process last
// wrote as an exact count, and a write adds its differences only where the stored counters still
// equal those; anywhere else it counts in full. Counters therefore always equal a full recount of
// the rows. A message held in the screener counts as read in the mailbox counters.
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
        // Every mailbox the changes name.
        std::set<std::int64_t> mailboxes() const;

    private:
        friend class MailboxCounters;
        std::map<std::int64_t, Counts> changes_;
        std::set<std::int64_t> full_;
    };

    // Counts the mailboxes' rows and writes their counters; unknown ids are skipped. Outside the
    // ledger: it learns nothing from it, so a later apply counts these mailboxes once more.
    static void recount(Connection& db, const std::set<std::int64_t>& mailboxIds);

    // One write on `pool` in which `body(db, changes)` records the counter changes it makes; they
    // are applied before the write commits and remembered once it has. Returns what `body` returns.
    template <class Body>
    auto write(DatabasePool& pool, Body&& body);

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

template <class Body>
auto MailboxCounters::write(DatabasePool& pool, Body&& body)
{
    using Result = std::invoke_result_t<Body&, Connection&, Changes&>;
    std::map<std::int64_t, Counts> written;
    if constexpr (std::is_void_v<Result>) {
        pool.write([&](Connection& db) {
            Changes changes;
            body(db, changes);
            written = apply(db, changes);
        });
        remember(written);
    } else {
        Result result = pool.write([&](Connection& db) {
            Changes changes;
            Result value = body(db, changes);
            written = apply(db, changes);
            return value;
        });
        remember(written);
        return result;
    }
}

}  // namespace corvane
