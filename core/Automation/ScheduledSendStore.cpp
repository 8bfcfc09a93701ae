/*
 * Lists and changes scheduled sends that live in two tables: pending_op rows still in the queue
 * and outbox rows for messages a provider already holds. Queue changes take one path:
 * changeableSend loads and checks the row, the caller edits its copy, rewrite stores it, and the
 * waiting follow-up moves in the same transaction. Provider-held messages are entered by
 * recordProviderScheduled, looked up by providerScheduledRef and dropped by
 * removeProviderScheduled; their subject, recipients and message id are kept as JSON that
 * encodeSummary writes and decodeSummary reads. scheduledSends merges both sources into one list.
 */
#include "Automation/ScheduledSendStore.h"

#include "Automation/FollowUpStore.h"
#include "Automation/ScheduledSendError.h"
#include "Coding/EmailAddressCoding.h"
#include "Coding/JsonCodingError.h"
#include "Coding/StoredForms.h"
#include "Database/Connection.h"
#include "Database/Statement.h"
#include "Queue/QueueStore.h"
#include "Storage/Records.h"

#include <algorithm>
#include <utility>
#include <variant>

namespace corvane {

namespace {

using TimePoint = ScheduledSendStore::TimePoint;

// The messageId key is left out when there is none, which decodeSummary reads back as an empty
// optional. An empty recipient list still writes an array, because decodeSummary gives nothing for
// a summary without one.
std::string encodeSummary(const ScheduledSend::ProviderSummary& summary)
{
    nlohmann::json json = nlohmann::json::object();
    json["subject"] = summary.subject;
    json["recipients"] = nlohmann::json::array();
    for (const EmailAddress& recipient : summary.recipients) {
        json["recipients"].push_back(JsonCoding<EmailAddress>::encode(recipient));
    }
    if (summary.messageId) {
        json["messageId"] = *summary.messageId;
    }
    return StoredForms::writeJson(json);
}

// Nothing for a missing or broken summary.
std::optional<ScheduledSend::ProviderSummary> decodeSummary(const std::optional<std::string>& text)
{
    if (!text) {
        return std::nullopt;
    }
    try {
        const nlohmann::json json = StoredForms::readJson(*text);
        ScheduledSend::ProviderSummary summary{
            .subject = decodeJsonMember<std::string>(json, "subject"),
            .messageId = decodeOptionalJsonMember<std::string>(json, "messageId"),
        };
        // at() throws when the member is missing, and the handlers below turn that into nothing.
        // Decoding is all or nothing: one recipient that throws discards the subject and message
        // id as well.
        const nlohmann::json& recipients = json.at("recipients");
        if (!recipients.is_array()) {
            return std::nullopt;
        }
        for (const nlohmann::json& recipient : recipients) {
            summary.recipients.push_back(JsonCoding<EmailAddress>::decode(recipient));
        }
        return summary;
    } catch (const JsonCodingError&) {
        return std::nullopt;
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

// A queued send that may still be changed, with its message; throws alreadySent otherwise.
struct ChangeableSend {
    QueuedAction queued;
    MailAction::Send send;
};

// Must run inside the write transaction that stores the change, so that the state checked here is
// still the state being overwritten.
ChangeableSend changeableSend(Connection& db, std::int64_t opId)
{
    const auto row = fetchByKey<PendingOperation>(db, opId);
    std::optional<QueuedAction> queued = row ? QueueStore::decode(*row) : std::nullopt;
    // A missing row, one that does not decode and an action other than a send all end as a null
    // pointer, so one test covers the three. By state only a running send is refused; a failed one
    // may still be changed.
    const auto* send = queued ? std::get_if<MailAction::Send>(&queued->action.value) : nullptr;
    if (!send || queued->state == QueuedAction::State::running) {
        throw ScheduledSendError::alreadySent();
    }
    // `send` points into `queued`, so both are copied out and the caller can edit the message
    // freely.
    return ChangeableSend{*queued, *send};
}

// The row's payload with the changed send, pending from `notBefore`; what a provider needs to
// find an earlier try again stays.
void rewrite(Connection& db, const ChangeableSend& changed, std::optional<TimePoint> notBefore)
{
    // The whole payload is replaced, so a field not carried over here would be lost. Setting the
    // state to pending also puts a failed send back in line.
    const QueuePayload payload{
        .messageId = changed.queued.messageId,
        .action = MailAction{changed.send},
        .state = QueuedAction::State::pending,
        .notBefore = notBefore,
        .sendAttempted = changed.queued.sendAttempted,
        .remoteDraftId = changed.queued.remoteDraftId,
    };
    db.execute("UPDATE pending_op SET payload = ? WHERE id = ?", QueueStore::encode(payload), changed.queued.id);
}

}  // namespace

ScheduledSendStore::ScheduledSendStore(MailStore store)
    : store_(std::move(store))
{
}

ScheduledSend::Mode ScheduledSendStore::scheduledSendMode(std::int64_t accountId) const
{
    return store_.database()->reader().read([&](Connection& db) {
        const auto account = fetchByKey<Account>(db, accountId);
        return account ? ScheduledSend::mode(account->kind, account->email) : ScheduledSend::Mode::local;
    });
}

std::vector<ScheduledSend::Item> ScheduledSendStore::scheduledSends(TimePoint now) const
{
    return store_.database()->reader().read([&](Connection& db) { return scheduledSends(db, now); });
}

// Takes the caller's connection, so that it can run inside a read or write already under way.
std::vector<ScheduledSend::Item> ScheduledSendStore::scheduledSends(Connection& db, TimePoint now)
{
    std::vector<ScheduledSend::Item> items;
    for (const QueuedAction& queued : QueueStore::queuedActions(db, std::nullopt)) {
        const auto* send = std::get_if<MailAction::Send>(&queued.action.value);
        // Ordinary queued sends carry no scheduledAt, and sendScheduledNow clears it, so a send
        // leaves this list as soon as it is made ordinary.
        if (!send || !send->message.scheduledAt) {
            continue;
        }
        items.push_back(ScheduledSend::Item{
            .source = ScheduledSend::Source::queued(queued.id),
            .accountId = queued.accountId,
            .subject = send->message.subject,
            .recipients = send->message.allRecipients(),
            .sendAt = *send->message.scheduledAt,
            .mode = send->message.providerScheduled.value_or(false) ? ScheduledSend::Mode::provider
                                                                    : ScheduledSend::Mode::local,
            .failed = queued.state == QueuedAction::State::failed,
        });
    }
    // send_at is compared as stored, so the bound has to go through the same formatDate that
    // recordProviderScheduled uses. A message due exactly at `now` is already left out.
    Statement statement = db.prepare("SELECT id, account_id, send_at, summary_json FROM outbox "
                                     "WHERE provider_scheduled = 1 AND send_at > ? ORDER BY send_at");
    statement.bindAll(StoredForms::formatDate(now));
    while (statement.step()) {
        // A row whose summary cannot be read is still listed, with no subject or recipients,
        // because its id, account and time come from columns of their own.
        const auto summary = decodeSummary(statement.optionalText(3)).value_or(ScheduledSend::ProviderSummary{});
        items.push_back(ScheduledSend::Item{
            .source = ScheduledSend::Source::providerHeld(statement.columnInt64(0)),
            .accountId = statement.columnInt64(1),
            .subject = summary.subject,
            .recipients = summary.recipients,
            .sendAt = StoredForms::parseDate(statement.columnText(2)).value_or(TimePoint{}),
            .mode = ScheduledSend::Mode::provider,
        });
    }
    // The sort has to be stable: queued items were added first and must stay ahead of
    // provider-held ones with the same time.
    std::stable_sort(items.begin(), items.end(),
        [](const ScheduledSend::Item& lhs, const ScheduledSend::Item& rhs) { return lhs.sendAt < rhs.sendAt; });
    return items;
}

// Counts the finished list rather than running a query of its own, so the number agrees with what
// scheduledSends shows for the same `now`.
std::int64_t ScheduledSendStore::scheduledCount(Connection& db, TimePoint now)
{
    return static_cast<std::int64_t>(scheduledSends(db, now).size());
}

void ScheduledSendStore::reschedule(std::int64_t opId, TimePoint to, TimePoint now) const
{
    // A time equal to `now` is refused too, and this is settled before a transaction is opened.
    if (!(to > now)) {
        throw ScheduledSendError::timeInPast();
    }
    store_.database()->writer().write([&](Connection& db) {
        ChangeableSend changed = changeableSend(db, opId);
        if (!changed.send.message.scheduledAt) {
            throw ScheduledSendError::alreadySent();
        }
        changed.send.message.scheduledAt = to;
        const bool provider = changed.send.message.providerScheduled.value_or(false);
        // scheduledAt is the time the message should go out, notBefore the time the queue row
        // becomes due. Moving a send to 18:00 at 09:00 gives a local row notBefore 18:00, but a
        // provider row 09:00, so that it is handed over right away with 18:00 as its send time.
        rewrite(db, changed, provider ? now : to);
        FollowUpStore::moveFollowUp(db, changed.queued.accountId, changed.send.message.messageId, to);
    });
}

void ScheduledSendStore::sendScheduledNow(std::int64_t opId, TimePoint now) const
{
    store_.database()->writer().write([&](Connection& db) {
        ChangeableSend changed = changeableSend(db, opId);
        // Both marks go together: without scheduledAt the row is no scheduled send, and
        // providerScheduled would have no time to refer to.
        changed.send.message.scheduledAt.reset();
        changed.send.message.providerScheduled.reset();
        rewrite(db, changed, std::nullopt);
        // The attempt count and last error are columns outside the payload, so rewrite leaves them
        // as they were and they are reset here.
        db.execute("UPDATE pending_op SET attempts = 0, last_error = NULL WHERE id = ?", opId);
        FollowUpStore::moveFollowUp(db, changed.queued.accountId, changed.send.message.messageId, now);
    });
}

void ScheduledSendStore::recordProviderScheduled(
    std::int64_t accountId, const MIME::OutgoingMessage& outgoing, const std::string& remoteRef, TimePoint now) const
{
    if (!outgoing.scheduledAt) {
        return;
    }
    // The outbox row keeps this summary for the scheduled list, and its messageId lets
    // removeProviderScheduled find the follow-up later.
    const std::string summary = encodeSummary(ScheduledSend::ProviderSummary{
        .subject = outgoing.subject,
        .recipients = outgoing.allRecipients(),
        .messageId = outgoing.messageId,
    });
    store_.database()->writer().write([&](Connection& db) {
        // Rows less than a day past their time stay, though scheduledSends no longer lists them.
        // At 12:00 on the 10th, rows due before 12:00 on the 9th are deleted.
        db.execute("DELETE FROM outbox WHERE provider_scheduled = 1 AND send_at < ?",
            StoredForms::formatDate(now - std::chrono::hours(24)));
        db.execute("INSERT INTO outbox (account_id, mime_blob, state, send_at, provider_scheduled, remote_ref, "
                   "summary_json, created_at) VALUES (?, '', 'sent', ?, 1, ?, ?, ?)",
            accountId, StoredForms::formatDate(*outgoing.scheduledAt), remoteRef, summary,
            StoredForms::formatDate(now));
    });
}

std::optional<std::pair<std::int64_t, std::string>> ScheduledSendStore::providerScheduledRef(
    std::int64_t outboxId) const
{
    return store_.database()->reader().read([&](Connection& db) -> std::optional<std::pair<std::int64_t, std::string>> {
        Statement statement
            = db.prepare("SELECT account_id, remote_ref FROM outbox WHERE id = ? AND provider_scheduled = 1");
        statement.bindAll(outboxId);
        // A row without a provider reference is treated like a missing one, as the caller would
        // have nothing to name the message by.
        if (!statement.step() || statement.isNull(1)) {
            return std::nullopt;
        }
        return std::pair(statement.columnInt64(0), statement.columnText(1));
    });
}

void ScheduledSendStore::removeProviderScheduled(std::int64_t outboxId, Outcome outcome) const
{
    store_.database()->writer().write([&](Connection& db) {
        if (outcome == Outcome::withdrawn) {
            // The follow-up is found by the message id, which is read here from the row's summary,
            // so this has to happen before the row is deleted. If the summary is unreadable or has
            // no id, no follow-up is removed, but the row still goes.
            Statement statement = db.prepare("SELECT account_id, summary_json FROM outbox WHERE id = ?");
            statement.bindAll(outboxId);
            if (statement.step()) {
                const auto summary = decodeSummary(statement.optionalText(1));
                if (summary && summary->messageId) {
                    FollowUpStore::removeFollowUp(db, statement.columnInt64(0), *summary->messageId);
                }
            }
        }
        db.execute("DELETE FROM outbox WHERE id = ?", outboxId);
    });
}

}  // namespace corvane
