#pragma once

#include "Storage/MailStore.h"

#include <chrono>
#include <cstdint>
#include <optional>

namespace corvane {

// Sending a draft through the offline queue, and withdrawing the send before it starts. Nothing
// here talks to a server: the action runner sends the queued row when its time has come and then
// finishes the draft (DraftStore::draftWasSent).
class SendStore {
public:
    using TimePoint = std::chrono::system_clock::time_point;

    explicit SendStore(MailStore store);

    // Queues the draft's message as one "send" row starting after the undo window `delay` (in
    // seconds; a negative or non-finite one counts as 0), or at `scheduledAt` where the local
    // queue holds a scheduled send (the provider's server holds it for Microsoft work accounts,
    // and the row then runs after the undo window). Marks the draft as being sent, drops its
    // waiting uploads and, with a positive `followUpAfter`, registers a follow-up reminder: all in
    // one write, so an error leaves the draft editing with no row and no reminder. Returns the
    // row's id, the handle of cancelSend.
    //
    // Throws ScheduledSendError::timeInPast (nothing read) when `scheduledAt` is not after the end
    // of the undo window; DraftError::notFound for a draft that is gone or already being sent;
    // DraftError::noRecipients; SenderPolicy::SenderError; MIME::OutgoingError::attachmentMissing
    // for an attachment file outside the draft's own folder (see DraftFiles).
    std::int64_t sendDraft(std::int64_t id, double delay, std::optional<TimePoint> scheduledAt,
        std::optional<double> followUpAfter, TimePoint now) const;

    // Withdraws a queued send that has not started: deletes the row and the reminder still
    // waiting for its message, puts its draft back to editing and returns the draft's id. Nothing,
    // and nothing changed, for a row that is gone, undecodable, not a send, running or failed:
    // a send that has started cannot be withdrawn; the reason is logged.
    std::optional<std::int64_t> cancelSend(std::int64_t opId) const;

private:
    MailStore store_;
};

}  // namespace corvane
