#include "Sync/ActionRunner.h"

#include "Compose/Draft.h"
#include "Compose/DraftFiles.h"
#include "Compose/DraftStore.h"
#include "Ingestion/Ingestion.h"
#include "Platform/CancellationError.h"
#include "Platform/Clock.h"
#include "Platform/Log.h"
#include "Providers/AccountSyncEngine.h"
#include "Providers/MailServerError.h"
#include "Queue/QueueStore.h"
#include "Senders/SenderPolicyStore.h"
#include "Storage/MailStore.h"
#include "Storage/MessageStore.h"
#include "Storage/Records.h"
#include "Sync/ActionFailure.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

namespace corvane {

namespace {

// Counted attempts after which a transient failure gives the action up.
constexpr std::int64_t retryLimit = 10;
// A send waits for the user once given up, so it is given more tries first.
constexpr std::int64_t sendRetryLimit = 30;
// An authentication failure waits for sign-in; the row is looked at again after this.
constexpr double authenticationRetryDelay = 60;

std::optional<Mailbox> storedMailbox(const MailStore& store, std::int64_t id)
{
    return store.database()->reader().read([&](Connection& db) { return fetchByKey<Mailbox>(db, id); });
}

std::int64_t requireMessage(const QueuedAction& action)
{
    if (!action.messageId) {
        throw MailServerError::mailboxMissing("message");
    }
    return *action.messageId;
}

// The origin of a placement when it still exists; a deleted origin is no reason to fail.
std::optional<Mailbox> source(const MailStore& store, std::optional<std::int64_t> from)
{
    return from ? storedMailbox(store, *from) : std::nullopt;
}

// The message only when it still exists in the same account: an engine must never be handed a
// message of another account.
std::optional<std::int64_t> ownMessage(const MailStore& store, std::optional<std::int64_t> id, std::int64_t accountId)
{
    if (!id) {
        return std::nullopt;
    }
    const std::optional<Message> message = MessageStore(store).message(*id);
    return message && message->accountId == accountId ? id : std::nullopt;
}

// Bookkeeping after the server has done its part: failing it must not make the action run again.
template <class Operation>
void ignoringFailure(std::string_view what, Operation&& operation)
{
    try {
        operation();
    } catch (const std::exception& error) {
        Log::error(Log::Category::sync, std::string(what) + " misslyckades: " + error.what());
    }
}

void saveDraft(const QueuedAction& action, std::int64_t draftId, const MailStore& store, AccountSyncEngine& engine,
    std::stop_token stop)
{
    const std::optional<Draft> draft = DraftStore(store).draft(draftId);
    // Sent or discarded meanwhile.
    if (!draft) {
        return;
    }
    if (draft->state != Draft::State::editing || draft->accountId != action.accountId) {
        return;
    }
    SenderPolicyStore(store).verifySender(draft->fromEmail, action.accountId);
    const std::optional<std::string> replacing
        = draft->remoteAccountId == action.accountId ? draft->remoteId : std::nullopt;
    const std::optional<std::int64_t> replyingTo = ownMessage(store, draft->parentMessageId, action.accountId);
    const MIME::OutgoingMessage outgoing = draft->outgoing(store.clock().now());
    DraftFiles::of(store).checkAttachments(outgoing.attachments, draft->filesDirectory);
    const std::string remoteId = engine.saveDraft(outgoing, replacing, replyingTo, std::move(stop));
    DraftStore(store).draftWasUploaded(draftId, remoteId, action.accountId);
}

void send(const QueuedAction& action, const MailAction::Send& send, const MailStore& store, AccountSyncEngine& engine,
    std::stop_token stop)
{
    // The Date is when the message is handed to the server (RFC 5322 section 3.6.1), not when it
    // was queued: a send-later or undo-window message would otherwise arrive dated in the past.
    // A provider-held send goes over now and leaves the server at its scheduled time.
    MIME::OutgoingMessage message = send.message;
    const bool providerHeld = message.providerScheduled.value_or(false) && message.scheduledAt;
    message.date = providerHeld ? *message.scheduledAt : store.clock().now();
    SenderPolicyStore(store).verifySender(message.from.address, action.accountId);
    // An earlier attempt may have failed after the server took the message: never send it twice.
    // The count alone cannot tell, since attempts that did not count were taken back.
    if (action.attempts > 0 || action.sendAttempted) {
        std::optional<bool> alreadySent;
        try {
            alreadySent = engine.wasSent(message.messageId, stop);
        } catch (const std::exception&) {
            // Not knowing is the same as an absent answer: send again.
            Log::info(Log::Category::sync,
                "Kunde inte ta reda på om åtgärd " + std::to_string(action.id)
                    + " redan skickats: " + ActionFailure::code(std::current_exception()));
        }
        if (alreadySent == true) {
            if (send.replyingTo) {
                ignoringFailure(
                    "Att markera meddelandet besvarat", [&] { Ingestion(store).setAnswered(*send.replyingTo); });
            }
            if (message.draftId) {
                ignoringFailure(
                    "Att ta bort det skickade utkastet", [&] { DraftStore(store).draftWasSent(*message.draftId); });
            }
            return;
        }
    }
    // A question cut short by the stop says nothing; sending now could send twice.
    if (stop.stop_requested()) {
        throw CancellationError();
    }
    // Attachment paths come from stored rows: only files of the draft's own folder may leave.
    const std::optional<Draft> draft = message.draftId ? DraftStore(store).draft(*message.draftId) : std::nullopt;
    DraftFiles::of(store).checkAttachments(message.attachments, draft ? draft->filesDirectory : std::nullopt);
    engine.send(message, ownMessage(store, send.replyingTo, action.accountId), std::move(stop));
    if (message.draftId) {
        ignoringFailure("Att ta bort det skickade utkastet", [&] { DraftStore(store).draftWasSent(*message.draftId); });
    }
}

std::int64_t pendingCount(const MailStore& store, std::int64_t accountId)
{
    try {
        const std::vector<QueuedAction> actions = QueueStore(store).queuedActions(accountId);
        return std::count_if(actions.begin(), actions.end(),
            [](const QueuedAction& action) { return action.state == QueuedAction::State::pending; });
    } catch (const std::exception& error) {
        Log::error(
            Log::Category::sync, "Kunde inte räkna kön för " + Log::accountText(accountId) + ": " + error.what());
        return 0;
    }
}

}  // namespace

double ActionRunner::backoff(std::int64_t attempt)
{
    const double exponent = static_cast<double>(std::max<std::int64_t>(attempt - 1, 0));
    return std::min(5.0 * std::pow(3.0, exponent), 3600.0);
}

std::vector<std::optional<std::chrono::system_clock::time_point>> ActionRunner::readyTimes(
    const std::vector<QueuedAction>& rows)
{
    using TimePoint = std::chrono::system_clock::time_point;
    // Per message, from when its next row may run; nothing while a running row holds it.
    std::map<std::int64_t, std::optional<TimePoint>> heldUntil;
    std::vector<std::optional<TimePoint>> ready;
    ready.reserve(rows.size());
    for (const QueuedAction& row : rows) {
        if (row.state == QueuedAction::State::running) {
            if (row.messageId) {
                heldUntil[*row.messageId] = std::nullopt;
            }
            ready.emplace_back();
            continue;
        }
        if (row.state != QueuedAction::State::pending) {
            ready.emplace_back();
            continue;
        }
        std::optional<TimePoint> from = row.notBefore.value_or(Clock::distantPast);
        if (row.messageId) {
            const auto [held, first] = heldUntil.try_emplace(*row.messageId, from);
            if (!first) {
                from = held->second ? std::optional(std::max(*from, *held->second)) : std::nullopt;
                held->second = from;
            }
        }
        ready.push_back(from);
    }
    return ready;
}

void ActionRunner::perform(
    const QueuedAction& action, const MailStore& store, AccountSyncEngine& engine, std::stop_token stop)
{
    std::visit(
        [&](const auto& value) {
            using Value = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<Value, MailAction::SetSeen>) {
                engine.setSeen(requireMessage(action), value.seen, stop);
            } else if constexpr (std::is_same_v<Value, MailAction::SetFlagged>) {
                engine.setFlagged(requireMessage(action), value.flagged, stop);
            } else if constexpr (std::is_same_v<Value, MailAction::Move>) {
                const std::optional<Mailbox> target = storedMailbox(store, value.to);
                if (!target) {
                    throw MailServerError::mailboxMissing("target");
                }
                const std::int64_t messageId = requireMessage(action);
                engine.move(messageId, source(store, value.from), *target, stop);
            } else if constexpr (std::is_same_v<Value, MailAction::Archive>) {
                const std::int64_t messageId = requireMessage(action);
                engine.archive(messageId, source(store, value.from), stop);
            } else if constexpr (std::is_same_v<Value, MailAction::Trash>) {
                const std::int64_t messageId = requireMessage(action);
                engine.trash(messageId, source(store, value.from), stop);
            } else if constexpr (std::is_same_v<Value, MailAction::Label>) {
                const std::optional<Mailbox> label = storedMailbox(store, value.mailboxId);
                if (!label || !label->isLabel) {
                    throw MailServerError::mailboxMissing("label");
                }
                engine.addLabel(requireMessage(action), *label, stop);
            } else if constexpr (std::is_same_v<Value, MailAction::DeleteDraft>) {
                try {
                    engine.deleteDraft(value.remoteId, stop);
                } catch (const std::exception&) {
                    // Already gone is what the action wanted.
                    if (ActionFailure::classify(std::current_exception()) != ActionFailure::Kind::gone) {
                        throw;
                    }
                }
            } else if constexpr (std::is_same_v<Value, MailAction::SaveDraft>) {
                saveDraft(action, value.draftId, store, engine, stop);
            } else if constexpr (std::is_same_v<Value, MailAction::Send>) {
                send(action, value, store, engine, stop);
            } else {
                static_assert(!sizeof(Value), "every action needs its way to the server");
            }
        },
        action.action.value);
}

DrainResult ActionRunner::drain(const MailStore& store, std::int64_t accountId, AccountSyncEngine& engine,
    std::chrono::system_clock::time_point now, std::stop_token stop)
{
    DrainResult result;
    if (engine.accountId() != accountId) {
        result.remaining = pendingCount(store, accountId);
        return result;
    }

    std::vector<QueuedAction> actions;
    try {
        actions = QueueStore(store).queuedActions(accountId);
    } catch (const std::exception& error) {
        Log::error(Log::Category::sync, "Kunde inte läsa kön för " + Log::accountText(accountId) + ": " + error.what());
    }

    const auto ready = readyTimes(actions);
    // Messages with a row another pass claimed after the listing: their later rows wait for it as
    // for any running row.
    std::set<std::int64_t> claimedElsewhere;
    const auto stopped = [&](bool needsAuthentication) {
        result.remaining = pendingCount(store, accountId);
        result.needsAuthentication = needsAuthentication;
        result.interrupted = !needsAuthentication;
        return result;
    };

    for (std::size_t index = 0; index < actions.size(); ++index) {
        const QueuedAction& action = actions[index];
        if (action.state != QueuedAction::State::pending) {
            continue;
        }
        if (!ready[index] || *ready[index] > now
            || (action.messageId && claimedElsewhere.contains(*action.messageId))) {
            ++result.remaining;
            continue;
        }
        if (stop.stop_requested()) {
            return stopped(false);
        }
        bool claimed = false;
        try {
            claimed = QueueStore(store).markRunning(action.id);
        } catch (const std::exception& error) {
            Log::error(
                Log::Category::sync, "Kunde inte påbörja åtgärd " + std::to_string(action.id) + ": " + error.what());
        }
        if (!claimed) {
            if (action.messageId) {
                claimedElsewhere.insert(*action.messageId);
            }
            continue;
        }

        std::exception_ptr failure;
        try {
            perform(action, store, engine, stop);
        } catch (const std::exception&) {
            failure = std::current_exception();
        }
        if (!failure) {
            ignoringFailure("Att ta bort den utförda åtgärden", [&] { QueueStore(store).completeAction(action.id); });
            ++result.completed;
            continue;
        }

        const ActionFailure::Kind kind = ActionFailure::classify(failure);
        const std::string code = ActionFailure::code(failure);
        const bool isSend = std::holds_alternative<MailAction::Send>(action.action.value);
        Log::info(Log::Category::sync,
            "Åtgärd " + std::to_string(action.id) + " för " + Log::accountText(accountId) + " misslyckades: " + code
                + " (" + std::string(toString(kind)) + ")");
        if (stop.stop_requested() && kind == ActionFailure::Kind::transient) {
            // Cut short by the stop, not refused: it runs again at the next drain. A send keeps
            // the attempt, so that the next one asks whether the server already took it.
            ignoringFailure("Att lägga tillbaka den avbrutna åtgärden",
                [&] { QueueStore(store).retryAction(action.id, 0, code, isSend); });
            return stopped(false);
        }
        if (ActionFailure::isLocalStorageFailure(failure)) {
            Log::error(Log::Category::sync,
                "Databasen är full eller skadad; kön för " + Log::accountText(accountId) + " väntar");
            ignoringFailure("Att lägga tillbaka åtgärden", [&] {
                QueueStore(store).retryAction(
                    action.id, backoff(QueuedAction::attemptsAfterOneMore(action.attempts)), code, false);
            });
            return stopped(false);
        }
        if (kind == ActionFailure::Kind::authentication) {
            ignoringFailure("Att lägga tillbaka åtgärden",
                [&] { QueueStore(store).retryAction(action.id, authenticationRetryDelay, code, false); });
            return stopped(true);
        }
        if (kind == ActionFailure::Kind::transient) {
            const std::int64_t attempt = QueuedAction::attemptsAfterOneMore(action.attempts);
            if (attempt < (isSend ? sendRetryLimit : retryLimit)) {
                ignoringFailure("Att schemalägga ett nytt försök",
                    [&] { QueueStore(store).retryAction(action.id, backoff(attempt), code, true); });
                return stopped(false);
            }
            // Out of attempts: given up like a permanent failure.
        }
        bool givenUp = false;
        ignoringFailure("Att ge upp åtgärden", [&] {
            QueueStore(store).failAction(action.id, code);
            givenUp = true;
        });
        ++result.dropped;
        // The local view shows the placement the server refused; without this it would stay
        // wrong until the server's folder next changes. A row that could not be given up comes
        // back after a restart and still wants its placement shown.
        if (givenUp && action.messageId && action.action.isPlacement()) {
            ignoringFailure("Att återställa meddelandets placering",
                [&] { QueueStore(store).restoreServerPlacement(*action.messageId); });
        }
    }
    return result;
}

}  // namespace corvane
