#pragma once

#include "Automation/FollowUp.h"
#include "MIME/OutgoingMessage.h"
#include "Storage/MailStore.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corvane {

class Connection;

// Follow-up reminders (table followup_reminder): a sent message comes back when nobody answered
// it in time. The send registers the reminder; the check after each sync and on the wake loop
// finds it answered or makes it due; the user dismisses it, is reminded again or removes it.
// Delays are elapsed seconds, not calendar days. Nothing here contacts a server. Each instance
// operation is one transaction that throws the database's errors and then changes nothing.
class FollowUpStore {
public:
    using TimePoint = std::chrono::system_clock::time_point;

    explicit FollowUpStore(MailStore store);

    // The waiting or due reminder of the sent message a stored copy (any folder of its account)
    // stands for; nothing for a message without a Message-ID.
    std::optional<FollowUp::Reminder> followUp(std::int64_t messageId) const;
    // By due time, earliest first; every reminder without a state.
    std::vector<FollowUp::Reminder> followUps(std::optional<FollowUp::State> state) const;
    // Every due reminder and every waiting one due by `now`: answered ones become replied, the
    // waiting others due (surfaced now). A due one without an answer stays as it is.
    FollowUp::Run processFollowUps(TimePoint now) const;
    void dismissFollowUp(std::int64_t id) const;
    // Waiting again, due `after` seconds from now, whatever its state; throws FollowUpError
    // invalidDays, writing nothing, unless `after` is greater than zero.
    void remindAgain(std::int64_t id, double after, TimePoint now) const;
    // Deletes the reminder.
    void cancelFollowUp(std::int64_t id) const;
    // The earliest due time of a waiting reminder, past ones included.
    std::optional<TimePoint> nextFollowUpDue() const;

    // Inside the caller's transaction:

    // A waiting reminder for the message, due `after` seconds (elapsed time, not calendar days)
    // after `sentAt`; its recipients are the To and Cc addresses without names. A reminder for
    // the same account and Message-ID is set waiting again with the new times, keeping its
    // subject, recipients and creation time. Throws database and JSON coding errors.
    static void insertFollowUp(Connection& db, std::int64_t accountId, const MIME::OutgoingMessage& outgoing,
        TimePoint sentAt, double after, TimePoint now);
    // Deletes the message's reminder while it is still waiting; a due, replied or dismissed one
    // stays.
    static void removeFollowUp(Connection& db, std::int64_t accountId, const std::string& messageIdHeader);
    // A send that moved: the message's waiting reminder keeps its delay from the new send time.
    static void moveFollowUp(
        Connection& db, std::int64_t accountId, const std::string& messageIdHeader, TimePoint sentAt);
    // Due reminders of active accounts.
    static std::int64_t dueFollowUpCount(Connection& db);

private:
    MailStore store_;
};

}  // namespace corvane
