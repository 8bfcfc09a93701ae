/*
 * Answers a compose session's reads from the snapshot it was built with, and passes saves,
 * discards and sends to ComposeSessions::write(), which takes a job for the worker and a
 * completion for its result. Nothing here changes the snapshot, so reads keep giving the state the
 * session opened with, whatever has been written since. A completion can run after this object has
 * gone, so the completions capture copies, or references to objects the sessions own or reach, and
 * not `this`.
 */
#include "App/Compose/SessionBackend.h"

#include "App/AppContext.h"
#include "App/Compose/ComposeSessions.h"
#include "App/Compose/DraftStarter.h"
#include "App/Compose/OpenDrafts.h"
#include "App/Compose/PendingSends.h"
#include "App/MailService.h"
#include "App/Notices.h"
#include "Compose/NewDraft.h"
#include "Platform/Log.h"

#include <QCoreApplication>
#include <QImageReader>

#include <memory>

namespace corvane {

SessionBackend::SessionBackend(
    ComposeSnapshot snapshot, AppContext& context, ComposeSessions& sessions, DraftStarter& starter)
    : snapshot_(std::move(snapshot))
    , context_(context)
    , sessions_(sessions)
    , starter_(starter)
{
}

const Clock& SessionBackend::clock() const
{
    return *context_.clock();
}

std::optional<Draft> SessionBackend::draft(std::int64_t id)
{
    // A draft without an id matches no request, as an empty optional never equals a number.
    return snapshot_.draft.id == id ? std::optional(snapshot_.draft) : std::nullopt;
}

std::vector<Account> SessionBackend::accounts()
{
    return snapshot_.accounts;
}

std::vector<Identity> SessionBackend::allIdentities()
{
    return snapshot_.identities;
}

std::optional<Message> SessionBackend::message(std::int64_t id)
{
    return snapshot_.parent && snapshot_.parent->id == id ? snapshot_.parent : std::nullopt;
}

std::string SessionBackend::signature(std::int64_t accountId)
{
    const auto found = snapshot_.signatures.find(accountId);
    // An account without an entry gives the same empty text as one whose signature is empty, so
    // callers cannot tell the two apart.
    return found == snapshot_.signatures.end() ? std::string() : found->second;
}

Draft SessionBackend::updateDraft(Draft draft, bool upload)
{
    // The store takes the server copy and send state from its own row, so the caller's copy is
    // as good as the stored one for the next save.
    std::function<void()> failed = saveFailed;
    // The completion works on its own copy of `saveFailed`, taken when the save was handed over:
    // setting another callback later affects only later saves.
    sessions_.write(
        [draft, upload](ComposeStore& store) {
            store.updateDraft(draft, upload);
            // write() carries a number as its result; a save has none to report, and the
            // completion does not read this 0.
            return std::int64_t{0};
        },
        [failed](const AsyncResult<std::int64_t>& result) {
            if (!result.succeeded()) {
                Log::error("compose", "Utkastet kunde inte sparas: " + Log::describe(result.error()));
                if (failed) {
                    failed();
                }
            }
        });
    return draft;
}

void SessionBackend::discardDraft(std::int64_t id)
{
    // Fetched now because the completion must not reach for `sessions_` through a backend that may
    // be gone.
    OpenDrafts& openDrafts = sessions_.openDrafts();
    sessions_.write(
        [id](ComposeStore& store) {
            store.discardDraft(id);
            return std::int64_t{0};
        },
        [&openDrafts](const AsyncResult<std::int64_t>& result) {
            if (!result.succeeded()) {
                Log::error("compose", "Utkastet kunde inte slängas: " + Log::describe(result.error()));
            }
            // Runs after a failed discard too, so the open drafts are counted again whatever the
            // outcome.
            openDrafts.refresh();
        });
}

void SessionBackend::sendDraft(std::int64_t id, double delay,
    std::optional<std::chrono::system_clock::time_point> scheduledAt, std::optional<double> followUpAfter,
    std::chrono::system_clock::time_point now, SendAnswer answer)
{
    ComposeSessions& sessions = sessions_;
    sessions_.write(
        [id, delay, scheduledAt, followUpAfter, now](ComposeStore& store) {
            // The worker's store answers before it returns.
            std::int64_t queued = 0;
            std::exception_ptr refused;
            // The callback fills two locals by reference, which works only because the answer
            // comes during this call.
            store.sendDraft(
                id, delay, scheduledAt, followUpAfter, now, [&](std::int64_t opId, std::exception_ptr refusal) {
                    queued = opId;
                    refused = refusal;
                });
            // Rethrowing on the worker turns a refusal into a failed result, so the completion
            // handles refusals and thrown errors in one place.
            if (refused) {
                std::rethrow_exception(refused);
            }
            return queued;
        },
        [&sessions, answer = std::move(answer), session = std::weak_ptr<int>(alive_)](
            const AsyncResult<std::int64_t>& result) {
            // Comes before the check for a living session, since the drafts have to be counted
            // again even when the window has closed.
            sessions.openDrafts().refresh();
            if (!result.succeeded()) {
                Log::error("compose", "Meddelandet kunde inte köas: " + Log::describe(result.error()));
            }
            if (session.expired()) {
                // The window went while the send was under way: a refusal has nowhere else to show.
                if (!result.succeeded()) {
                    sessions.notices().show(qtTrId("compose.error.sendFailed"), Notice::Style::failure);
                }
                // `answer` belongs to the session that has gone, so it must not be called.
                return;
            }
            // A failed send answers with operation id 0 and the error; a queued one with the id
            // the store gave it.
            answer(result.succeeded() ? result.value() : 0, result.error());
        });
}

bool SessionBackend::storeReady() const
{
    return context_.store() != nullptr;
}

void SessionBackend::kick(std::int64_t accountId)
{
    // Without a mail service there is no queue to wake, and the call does nothing.
    if (MailService* mail = context_.mail()) {
        mail->kick(accountId);
    }
}

void SessionBackend::didQueueSend(std::int64_t opId, std::int64_t draftId, const std::string& subject,
    std::int64_t accountId, double delay, std::optional<std::chrono::system_clock::time_point> scheduledAt)
{
    sessions_.pendingSends().didQueueSend(
        opId, draftId, QString::fromStdString(subject), accountId, delay, scheduledAt);
}

std::optional<std::filesystem::path> SessionBackend::newDraftDirectory()
{
    return starter_.newDraftDirectory();
}

std::optional<std::filesystem::path> SessionBackend::draftsDirectory() const
{
    return NewDraft::draftsDirectory(context_.dataDirectory());
}

std::optional<ComposeHost::ImageSize> SessionBackend::imageSize(const std::filesystem::path& file)
{
    QImageReader reader(QString::fromStdString(file.string()));
    const QSize size = reader.size();
    // Only the size is asked for, and the image itself is never decoded here; a file the reader
    // cannot handle, or whose size it cannot tell, gives nothing.
    if (!reader.canRead() || !size.isValid()) {
        return std::nullopt;
    }
    return ImageSize{size.width(), size.height()};
}

std::optional<double> SessionBackend::numberSetting(const std::string& key) const
{
    const QVariant value = context_.userDefault(QString::fromStdString(key));
    bool ok = false;
    const double number = value.toDouble(&ok);
    // Nothing means unset or not a number: a stored text "1.5" gives 1.5 and "abc" gives nothing,
    // while a stored 0 comes back as 0.
    return value.isValid() && ok ? std::optional(number) : std::nullopt;
}

}  // namespace corvane
