#pragma once

#include "Storage/MailStore.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

namespace corvane {

// Snoozing, local to this device: a snoozed message (message.snoozed_until set, one snooze row)
// leaves the lists until its wake time; waking marks it unread through the offline queue and
// keeps its snooze row with woke_at, so the inbox lists pin it as returned for a week. Each
// operation is one transaction and throws the database's errors, changing nothing.
class SnoozeStore {
public:
    using TimePoint = std::chrono::system_clock::time_point;

    // How long a woken message counts as returned.
    static constexpr std::chrono::seconds returnWindow{604'800};

    explicit SnoozeStore(MailStore store);

    // Snoozes the messages that exist, in the order given, replacing an earlier snooze; throws
    // SnoozeError timeInPast, writing nothing, unless `until` is after `now`.
    void snooze(const std::vector<std::int64_t>& messageIds, TimePoint until, TimePoint now) const;
    // Ends the snoozes at once; nothing is queued and the message stays as read as it was.
    void unsnooze(const std::vector<std::int64_t>& messageIds) const;
    // Wakes every message due at `now` (due exactly then counts): unread locally, the change
    // queued for its account. Returns the woken ids.
    std::vector<std::int64_t> wakeDueSnoozes(TimePoint now) const;
    // The earliest wake time, past ones included; nothing when nothing is snoozed.
    std::optional<TimePoint> nextSnoozeWake() const;
    std::int64_t snoozedCount() const;

private:
    MailStore store_;
};

}  // namespace corvane
