#pragma once

#include "Automation/ScheduledSend.h"
#include "MIME/OutgoingMessage.h"
#include "Storage/MailStore.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace corvane {

class Connection;

// Scheduled sends of both kinds: queued sends that carry a send time (held locally until then,
// or handed to the provider after the undo window) and outbox rows of messages a provider holds.
// Every time is passed in; each write is one transaction that changes nothing when it throws.
class ScheduledSendStore {
public:
    using TimePoint = std::chrono::system_clock::time_point;

    explicit ScheduledSendStore(MailStore store);

    // Local for an account that does not exist.
    ScheduledSend::Mode scheduledSendMode(std::int64_t accountId) const;
    // Queued scheduled sends (pending, running and failed, also past their time) and provider-held
    // messages whose time is after `now`, by send time, queued ones first among equal times.
    std::vector<ScheduledSend::Item> scheduledSends(TimePoint now) const;
    static std::vector<ScheduledSend::Item> scheduledSends(Connection& db, TimePoint now);
    static std::int64_t scheduledCount(Connection& db, TimePoint now);

    // Moves a queued scheduled send, and its waiting follow-up with it, to `to`; a provider-mode
    // row runs at once and the server holds it until then. Throws ScheduledSendError timeInPast
    // unless `to` is after `now`, alreadySent when the row is gone, undecodable, running, no send
    // or unscheduled.
    void reschedule(std::int64_t opId, TimePoint to, TimePoint now) const;
    // Makes a queued send an ordinary one, due at once with a fresh attempt count; its waiting
    // follow-up counts from `now`. Throws ScheduledSendError alreadySent as reschedule does.
    void sendScheduledNow(std::int64_t opId, TimePoint now) const;

    // Records a message the provider now holds (one without a send time is ignored) and purges
    // such records more than a day past their time, of every account.
    void recordProviderScheduled(std::int64_t accountId, const MIME::OutgoingMessage& outgoing,
        const std::string& remoteRef, TimePoint now) const;
    // The account and provider reference of a provider-held message; nothing when there is none.
    std::optional<std::pair<std::int64_t, std::string>> providerScheduledRef(std::int64_t outboxId) const;
    // What became of a provider-held message the user cancelled.
    enum class Outcome {
        // The provider gave it back: its waiting follow-up goes with the row.
        withdrawn,
        // It went out already: the follow-up stays, only the row goes.
        alreadySent,
    };
    void removeProviderScheduled(std::int64_t outboxId, Outcome outcome) const;

private:
    MailStore store_;
};

}  // namespace corvane
