/*
 * Acts on scheduled messages, taking one of two routes by where the send is held. Queued sends are
 * changed in the store, and the account's queue is woken after a successful move or send-now.
 * Provider-held sends take a longer path: look up the provider's reference, ask the mail service
 * to cancel, then remove the local record. Store calls run on the worker, while notices, signals
 * and calls to the mail service happen in the callbacks. An item's id is a queue operation or an
 * outbox entry depending on its source kind, so the kind must be checked before the id is used.
 */
#include "App/Automation/ScheduledSends.h"

#include "App/AppContext.h"
#include "App/StoreWorkRun.h"
#include "App/Compose/OpenDrafts.h"
#include "App/Compose/PendingSends.h"
#include "App/MailService.h"
#include "App/ObservedRead.h"
#include "App/Notices.h"
#include "App/SidebarState.h"
#include "Automation/ScheduledSendError.h"
#include "Automation/ScheduledSendStore.h"
#include "Compose/SendStore.h"
#include "Platform/Log.h"

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace corvane {

namespace {

constexpr std::string_view logCategory = "app";

using ProviderRef = std::optional<std::pair<std::int64_t, std::string>>;

// Moving or sending now refused: a time not in the future, or a send no longer to be changed.
QString changeFailure(std::exception_ptr error)
{
    // Rethrowing is how the type of a stored exception is found; the pointer must not be null, so
    // call this only for a failed result.
    try {
        std::rethrow_exception(error);
    } catch (const ScheduledSendError& refused) {
        // Other refusals leave the handler and get the "too late" text without a log line, being
        // expected outcomes. Unexpected errors are logged and give the same text.
        if (refused.kind() == ScheduledSendError::Case::timeInPast) {
            return qtTrId("snooze.error.past");
        }
    } catch (...) {
        Log::warning(logCategory, "Den schemalagda sändningen kunde inte ändras: " + Log::describe(error));
    }
    return qtTrId("scheduled.error.tooLate");
}

}  // namespace

ScheduledSends::ScheduledSends(AppContext& context, const SidebarState& sidebar, Notices& notices,
    PendingSends& pendingSends, OpenDrafts& openDrafts, QObject* parent)
    : QObject(parent)
    , context_(context)
    , sidebar_(sidebar)
    , notices_(notices)
    , pendingSends_(pendingSends)
    , openDrafts_(openDrafts)
    , work_(context, *this, "schemaläggningskön")
{
}

ScheduledSends::~ScheduledSends()
{
    shutdown();
}

void ScheduledSends::shutdown()
{
    work_.shutdown();
}

std::unique_ptr<LiveQuery<std::vector<ScheduledSend::Item>>> ScheduledSends::scheduledItems() const
{
    // The null result is the caller's sign that the store is not ready, so test the pointer before
    // use.
    const MailStore* store = context_.state().store();
    if (!store) {
        return nullptr;
    }
    // The query's read holds its own share of the clock and asks it for the time at each run, so
    // it does not depend on this object staying alive.
    const std::shared_ptr<const Clock> clock = context_.clock();
    return observedRead<std::vector<ScheduledSend::Item>>(
        store->database(),
        [clock](Connection& db) { return ScheduledSendStore::scheduledSends(db, clock->now()); }, clock,
        "schemalagda sändningar");
}

ScheduledSend::Mode ScheduledSends::scheduledSendMode(std::int64_t accountId) const
{
    const std::optional<Account> account = sidebar_.account(accountId);
    return account ? ScheduledSend::mode(account->kind, account->email) : ScheduledSend::Mode::local;
}

void ScheduledSends::kick(std::int64_t accountId)
{
    // Without a mail service nothing is woken; the change already written to the store stays.
    if (MailService* mail = context_.mail()) {
        mail->kick(accountId);
    }
}

void ScheduledSends::cancelScheduled(const ScheduledSend::Item& item)
{
    // Checked before the kind is looked at, so without a store the undo banner is left in place as
    // well.
    if (!context_.state().store()) {
        return;
    }
    if (item.source.kind == ScheduledSend::Source::Kind::queue) {
        cancelQueued(item.source.id);
    } else {
        cancelProviderHeld(item.source.id);
    }
}

void ScheduledSends::cancelQueued(std::int64_t opId)
{
    // Its undo banner goes whatever follows.
    pendingSends_.discard(opId);
    // The result has three outcomes: a draft id when the send was withdrawn, an empty value when
    // it no longer could be, and an error when the store call failed.
    work_.run<std::optional<std::int64_t>>([opId](const MailStore& store) { return SendStore(store).cancelSend(opId); },
        [this](const AsyncResult<std::optional<std::int64_t>>& result) {
            if (!result.succeeded() || !result.value()) {
                // Both unsuccessful outcomes give the user the same notice, but only a real error
                // is logged.
                if (!result.succeeded()) {
                    Log::error(logCategory,
                        "Den schemalagda sändningen kunde inte dras tillbaka: " + Log::describe(result.error()));
                }
                notices_.show(qtTrId("scheduled.error.tooLate"), Notice::Style::failure);
                return;
            }
            // The open drafts are refreshed before the signal goes out, because its receivers
            // reopen the draft.
            openDrafts_.refresh();
            emit draftReturned(*result.value());
        });
}

// Three steps, each started from the callback of the one before: read the reference, ask the
// provider, remove the record. The record must outlast the provider's answer, as it holds what a
// new attempt needs.
void ScheduledSends::cancelProviderHeld(std::int64_t outboxId)
{
    work_.run<ProviderRef>(
        [outboxId](const MailStore& store) { return ScheduledSendStore(store).providerScheduledRef(outboxId); },
        [this, outboxId](const AsyncResult<ProviderRef>& found) {
            // Asked for here and not before the lookup, so the service used is the one present
            // when the reference arrives. Without a reference or a service the chain ends and the
            // record stays.
            MailService* mail = context_.mail();
            if (!found.succeeded() || !found.value() || !mail) {
                return;
            }
            const auto& [accountId, ref] = *found.value();
            mail->cancelScheduledSend(accountId, ref, this, [this, outboxId](const AsyncResult<bool>& cancelled) {
                if (!cancelled.succeeded()) {
                    // The record stays, so the user can try again.
                    Log::error(logCategory,
                        "Leverantören kunde inte avbryta den schemalagda sändningen: "
                            + Log::describe(cancelled.error()));
                    notices_.show(qtTrId("scheduled.error.cancel"), Notice::Style::failure);
                    return;
                }
                // A successful call can still answer false, meaning that the message had already
                // gone out. That is shown as a failure, yet the record is removed in both cases.
                const bool withdrawn = cancelled.value();
                if (withdrawn) {
                    notices_.show(qtTrId("scheduled.cancelledToDrafts"), Notice::Style::success);
                } else {
                    notices_.show(qtTrId("scheduled.error.alreadySent"), Notice::Style::failure);
                }
                // A message that went out keeps its follow-up: an answer may still be awaited.
                const auto outcome
                    = withdrawn ? ScheduledSendStore::Outcome::withdrawn : ScheduledSendStore::Outcome::alreadySent;
                // Goes back to the worker, since this callback is not the place for store calls.
                // The user has been told the outcome by now, so a failed removal is only logged.
                work_.run<std::monostate>(
                    [outboxId, outcome](const MailStore& store) {
                        ScheduledSendStore(store).removeProviderScheduled(outboxId, outcome);
                        return std::monostate{};
                    },
                    [](const AsyncResult<std::monostate>& removed) {
                        if (!removed.succeeded()) {
                            Log::warning(logCategory,
                                "Den schemalagda sändningens post kunde inte tas bort: "
                                    + Log::describe(removed.error()));
                        }
                    });
            });
        });
}

void ScheduledSends::sendScheduledNow(const ScheduledSend::Item& item)
{
    // Provider-held sends are ignored without a notice; their id is an outbox id and must not
    // reach a call that expects a queue operation.
    if (item.source.kind != ScheduledSend::Source::Kind::queue) {
        return;
    }
    // The time is taken when the user asks, not when the worker gets to it, so waiting behind
    // other work does not shift it.
    work_.run<std::monostate>(
        [opId = item.source.id, now = context_.clock()->now()](const MailStore& store) {
            ScheduledSendStore(store).sendScheduledNow(opId, now);
            // The write has no value to return, so an empty monostate stands for success.
            return std::monostate{};
        },
        [this, accountId = item.accountId](const AsyncResult<std::monostate>& result) {
            if (!result.succeeded()) {
                notices_.show(changeFailure(result.error()), Notice::Style::failure);
                return;
            }
            // Woken only after the write has succeeded, so that the queue finds the new send time.
            kick(accountId);
        });
}

void ScheduledSends::reschedule(const ScheduledSend::Item& item, std::chrono::system_clock::time_point to)
{
    if (item.source.kind != ScheduledSend::Source::Kind::queue) {
        return;
    }
    // Both the new time and the present one go to the store. A refusal for a time in the past
    // comes back as an error, and changeFailure gives it a notice of its own.
    work_.run<std::monostate>(
        [opId = item.source.id, to, now = context_.clock()->now()](const MailStore& store) {
            ScheduledSendStore(store).reschedule(opId, to, now);
            return std::monostate{};
        },
        [this, accountId = item.accountId](const AsyncResult<std::monostate>& result) {
            if (!result.succeeded()) {
                notices_.show(changeFailure(result.error()), Notice::Style::failure);
                return;
            }
            // An earlier time may be due before the queue would next look, so it is woken after a
            // move too.
            kick(accountId);
        });
}

}  // namespace corvane
