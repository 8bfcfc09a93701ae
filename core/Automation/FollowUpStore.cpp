/*
 * Keeps the reminders of sent messages in table followup_reminder and moves them between states.
 * insertFollowUp starts a reminder as waiting; processFollowUps later turns it to replied when an
 * answer is stored, or to due when its time has come, and remindAgain sets it back to waiting.
 * Member functions without a Connection parameter open their own read or write on the store's
 * database. Those that take one work on the caller's connection, so their changes belong to
 * whatever the caller has under way there.
 */
#include "Automation/FollowUpStore.h"

#include "Coding/StoredForms.h"
#include "Database/Connection.h"
#include "Database/Statement.h"
#include "Platform/Clock.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <utility>

namespace corvane {

namespace {

using TimePoint = FollowUpStore::TimePoint;

// reminderRow reads these by position, and followUp() spells out the same list with a table
// prefix. A change of order or number has to be made in all three places.
constexpr const char* reminderColumns = "id, account_id, message_id_header, subject, sent_at, due_at, state";

// An answer from somebody else: by In-Reply-To or References in any account, or later in the sent
// message's thread of its own account. Own addresses are every account's and identity's,
// compared lower-cased (ASCII only, as the database lower-cases), the sender trimmed of spaces.
// An empty Message-ID names nothing (every References text would contain it).
constexpr const char* replyTest = R"sql(
    EXISTS (SELECT 1 FROM message r
        WHERE ?1 <> ''
          AND lower(trim(r.from_addr, ' ')) NOT IN
                (SELECT lower(email) FROM account UNION SELECT lower(email) FROM identity)
          AND (r.in_reply_to = ?1
            OR instr(COALESCE(r.references_header, ''), ?1) > 0
            OR (r.account_id = ?2
                AND r.thread_id = (SELECT s.thread_id FROM message s
                    WHERE s.account_id = ?2 AND s.message_id_header = ?1 AND s.thread_id IS NOT NULL
                    ORDER BY s.id LIMIT 1)
                AND r.date > ?3)))
)sql";

// A text that parseDate cannot read becomes the clock's epoch, so such a due date counts as long
// past.
TimePoint dateColumn(Statement& statement, int column)
{
    return StoredForms::parseDate(statement.columnText(column)).value_or(TimePoint{});
}

FollowUp::Reminder reminderRow(Statement& statement)
{
    return FollowUp::Reminder{
        .id = statement.columnInt64(0),
        .accountId = statement.columnInt64(1),
        .messageIdHeader = statement.columnText(2),
        .subject = statement.columnText(3),
        .sentAt = dateColumn(statement, 4),
        .dueAt = dateColumn(statement, 5),
        .state = FollowUp::stateFromRawValue(statement.columnText(6)),
    };
}

bool answered(Connection& db, const FollowUp::Reminder& reminder)
{
    Statement statement = db.prepare(std::string("SELECT ") + replyTest);
    // Binds ?1, ?2 and ?3 of replyTest. The minute taken off sentAt lets a reply count although
    // its sender's clock runs a little behind: for a message sent at 12:00:00, mail in the thread
    // dated after 11:59:00 qualifies. The date limits only the thread match, not the two header
    // matches.
    statement.bindAll(reminder.messageIdHeader, reminder.accountId,
        StoredForms::formatDate(reminder.sentAt - std::chrono::seconds(60)));
    return statement.step() && !statement.isNull(0) && statement.columnInt64(0) == 1;
}

// Kept within a century, so the arithmetic cannot overflow.
TimePoint afterSeconds(TimePoint from, double seconds)
{
    // 3,155,760,000 seconds. A delay of 200 years is cut to this, while one of 3 days (259,200
    // seconds) passes unchanged.
    constexpr double century = 100.0 * 365.25 * 24 * 3600;
    return Clock::after(from, std::min(seconds, century));
}

}  // namespace

namespace FollowUp {

// These texts are what the state column holds, and the SQL in this file repeats them literally.
// Changing one means changing those statements too, and rows already stored with the old text
// would read as waiting.
std::string_view rawValue(State state)
{
    switch (state) {
    case State::waiting:
        return "waiting";
    case State::due:
        return "due";
    case State::replied:
        return "replied";
    case State::dismissed:
        return "dismissed";
    }
    return "waiting";
}

State stateFromRawValue(std::string_view raw)
{
    // Searches through rawValue, so the texts are spelled in one place for both directions. A new
    // state must be added to this list as well, or its text reads as waiting.
    for (const State state : {State::waiting, State::due, State::replied, State::dismissed}) {
        if (rawValue(state) == raw) {
            return state;
        }
    }
    return State::waiting;
}

}  // namespace FollowUp

FollowUpStore::FollowUpStore(MailStore store)
    : store_(std::move(store))
{
}

// A reminder is tied to its message by account and Message-ID, not by row id, so several stored
// copies of one message in an account find the same reminder. One that is replied or dismissed is
// not returned.
std::optional<FollowUp::Reminder> FollowUpStore::followUp(std::int64_t messageId) const
{
    return store_.database()->reader().read([&](Connection& db) -> std::optional<FollowUp::Reminder> {
        Statement statement
            = db.prepare("SELECT f.id, f.account_id, f.message_id_header, f.subject, f.sent_at, f.due_at, f.state "
                         "FROM message m JOIN followup_reminder f "
                         "ON f.account_id = m.account_id AND f.message_id_header = m.message_id_header "
                         "WHERE m.id = ? AND f.state IN ('waiting', 'due') LIMIT 1");
        statement.bindAll(messageId);
        return statement.step() ? std::optional(reminderRow(statement)) : std::nullopt;
    });
}

std::vector<FollowUp::Reminder> FollowUpStore::followUps(std::optional<FollowUp::State> state) const
{
    return store_.database()->reader().read([&](Connection& db) {
        // One statement serves both cases: a null parameter makes the first condition true for
        // every row, and a state keeps only its own rows. The id settles the order of reminders
        // due at the same moment.
        Statement statement = db.prepare(std::string("SELECT ") + reminderColumns
            + " FROM followup_reminder WHERE ?1 IS NULL OR state = ?1 ORDER BY due_at, id");
        statement.bindAll(state ? std::optional<std::string>(std::string(FollowUp::rawValue(*state))) : std::nullopt);
        std::vector<FollowUp::Reminder> reminders;
        while (statement.step()) {
            reminders.push_back(reminderRow(statement));
        }
        return reminders;
    });
}

FollowUp::Run FollowUpStore::processFollowUps(TimePoint now) const
{
    // The query below compares due_at with this as text, so it relies on formatDate giving forms
    // that sort in time order.
    const std::string nowText = StoredForms::formatDate(now);
    return store_.database()->writer().write([&](Connection& db) {
        std::vector<FollowUp::Reminder> candidates;
        {
            // Reminders already due are taken again, so a late answer still turns them to replied.
            // Waiting ones are taken only once their time has come; an earlier answer is noticed
            // then. The rows are read to the end and the statement closed by the inner scope
            // before the loop updates the same table.
            Statement statement = db.prepare(std::string("SELECT ") + reminderColumns
                + " FROM followup_reminder WHERE state = 'due' OR (state = 'waiting' AND due_at <= ?)");
            statement.bindAll(nowText);
            while (statement.step()) {
                candidates.push_back(reminderRow(statement));
            }
        }
        FollowUp::Run run;
        for (const FollowUp::Reminder& reminder : candidates) {
            // The answer is tested first, so a waiting reminder that is both answered and past its
            // time goes straight to replied and is not surfaced. One already due and still
            // unanswered is left alone and keeps its first surfaced_at.
            if (answered(db, reminder)) {
                db.execute("UPDATE followup_reminder SET state = 'replied' WHERE id = ?", reminder.id);
                run.replied.push_back(reminder.id);
            } else if (reminder.state == FollowUp::State::waiting) {
                db.execute(
                    "UPDATE followup_reminder SET state = 'due', surfaced_at = ? WHERE id = ?", nowText, reminder.id);
                run.surfaced.push_back(reminder.id);
            }
        }
        return run;
    });
}

void FollowUpStore::dismissFollowUp(std::int64_t id) const
{
    store_.database()->writer().write(
        [&](Connection& db) { db.execute("UPDATE followup_reminder SET state = 'dismissed' WHERE id = ?", id); });
}

void FollowUpStore::remindAgain(std::int64_t id, double after, TimePoint now) const
{
    // Written as a negation so that NaN, for which every comparison is false, is refused too;
    // isfinite then stops infinity.
    if (!(after > 0) || !std::isfinite(after)) {
        throw FollowUpError::invalidDays();
    }
    store_.database()->writer().write([&](Connection& db) {
        // Applies in any state, so a dismissed or replied reminder starts waiting again. The delay
        // counts from `now` and not from the old due date, and sent_at stays, so the search for
        // answers still starts at the original sending.
        db.execute("UPDATE followup_reminder SET state = 'waiting', due_at = ?, surfaced_at = NULL WHERE id = ?",
            StoredForms::formatDate(afterSeconds(now, after)), id);
    });
}

// Deletes the reminder whatever its state, unlike removeFollowUp, which leaves one that is no
// longer waiting.
void FollowUpStore::cancelFollowUp(std::int64_t id) const
{
    store_.database()->writer().write(
        [&](Connection& db) { db.execute("DELETE FROM followup_reminder WHERE id = ?", id); });
}

std::optional<TimePoint> FollowUpStore::nextFollowUpDue() const
{
    return store_.database()->reader().read([](Connection& db) -> std::optional<TimePoint> {
        Statement statement = db.prepare("SELECT MIN(due_at) FROM followup_reminder WHERE state = 'waiting'");
        // MIN over no rows still yields one row, holding NULL, so it is the null test that tells
        // that nothing is waiting.
        if (!statement.step() || statement.isNull(0)) {
            return std::nullopt;
        }
        return StoredForms::parseDate(statement.columnText(0));
    });
}

void FollowUpStore::insertFollowUp(Connection& db, std::int64_t accountId, const MIME::OutgoingMessage& outgoing,
    TimePoint sentAt, double after, TimePoint now)
{
    nlohmann::json recipients = nlohmann::json::array();
    for (const auto* list : {&outgoing.to, &outgoing.cc}) {
        for (const EmailAddress& recipient : *list) {
            recipients.push_back(recipient.address);
        }
    }
    // A second insert for the same account and Message-ID restarts the existing row, even one
    // already dismissed: both dates and the state are replaced, while subject, recipients and
    // created_at keep their first values. The due date counts from sentAt; `now` only stamps
    // created_at.
    db.execute(
        "INSERT INTO followup_reminder (account_id, message_id_header, subject, recipients_json, sent_at, due_at, "
        "state, surfaced_at, created_at) VALUES (?, ?, ?, ?, ?, ?, 'waiting', NULL, ?) "
        "ON CONFLICT (account_id, message_id_header) DO UPDATE SET due_at = excluded.due_at, "
        "sent_at = excluded.sent_at, state = 'waiting', surfaced_at = NULL",
        accountId, outgoing.messageId, outgoing.subject, StoredForms::writeJson(recipients),
        StoredForms::formatDate(sentAt), StoredForms::formatDate(afterSeconds(sentAt, after)),
        StoredForms::formatDate(now));
}

void FollowUpStore::removeFollowUp(Connection& db, std::int64_t accountId, const std::string& messageIdHeader)
{
    db.execute("DELETE FROM followup_reminder WHERE account_id = ? AND message_id_header = ? AND state = 'waiting'",
        accountId, messageIdHeader);
}

void FollowUpStore::moveFollowUp(
    Connection& db, std::int64_t accountId, const std::string& messageIdHeader, TimePoint sentAt)
{
    Statement statement = db.prepare("SELECT id, sent_at, due_at FROM followup_reminder "
                                     "WHERE account_id = ? AND message_id_header = ? AND state = 'waiting'");
    statement.bindAll(accountId, messageIdHeader);
    // A reminder that has left the waiting state keeps its dates.
    if (!statement.step()) {
        return;
    }
    const std::int64_t id = statement.columnInt64(0);
    // The delay is not stored, so it is recovered from the two dates. Sent Monday 09:00 and due
    // Thursday 09:00 makes 72 hours; with sentAt moved to Tuesday 10:00 the reminder falls due
    // Friday 10:00.
    const auto delay = dateColumn(statement, 2) - dateColumn(statement, 1);
    db.execute("UPDATE followup_reminder SET sent_at = ?, due_at = ? WHERE id = ?", StoredForms::formatDate(sentAt),
        StoredForms::formatDate(sentAt + delay), id);
}

std::int64_t FollowUpStore::dueFollowUpCount(Connection& db)
{
    // The join leaves out reminders of accounts that are not active, so this can be lower than the
    // number of due reminders followUps() lists.
    Statement statement = db.prepare("SELECT COUNT(*) FROM followup_reminder f JOIN account a ON a.id = f.account_id "
                                     "WHERE f.state = 'due' AND a.status = 'active'");
    return statement.step() && !statement.isNull(0) ? statement.columnInt64(0) : 0;
}

}  // namespace corvane
