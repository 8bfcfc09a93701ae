/*
 * Runs one save job on the worker while the GUI thread owns the job's visible state. A job for
 * messages first fetches missing bodies and then reads their attachment lists; a job for chosen
 * attachments goes straight to the export. The worker never touches the job itself: it posts each
 * phase and each unreachable subject to the GUI thread, tagged with the job's generation.
 * Cancelling only requests a stop, and the job still ends by posting its result.
 */
#include "App/Reader/AttachmentSaving.h"

#include "App/AppContext.h"
#include "App/MailService.h"
#include "Platform/Log.h"
#include "Providers/AccountSyncEngine.h"
#include "Storage/AttachmentStore.h"
#include "Storage/MessageStore.h"
#include "Storage/ReaderStore.h"

#include <map>
#include <set>
#include <system_error>

namespace corvane {

// What one job works with on the worker.
struct AttachmentSaving::Run {
    // The worker's own copy of the store handle, filled in by start() before the job is posted.
    std::optional<MailStore> store;
    MailService* mail = nullptr;
    std::filesystem::path folder;
    // Bodies to fetch first, then their visible attachments; or the chosen attachments.
    std::optional<std::vector<std::int64_t>> messageIds;
    // Stays empty in a job for messages, whose list is read after the bodies have been fetched.
    std::vector<Attachment> attachments;
    // The subject given to an unreachable message without one.
    QString noSubject;
};

AttachmentSaving::AttachmentSaving(AppContext& context, QObject* parent)
    : QObject(parent)
    , context_(context)
{
}

AttachmentSaving::~AttachmentSaving()
{
    shutdown();
}

// The stop request comes first, so that a running fetch or export is told to end before the queue
// is cancelled.
void AttachmentSaving::shutdown()
{
    stop_.request_stop();
    work_.cancel();
}

// Preparing and saving both count as busy; a finished job that is still shown does not, so a new
// save may replace it.
bool AttachmentSaving::isBusy() const
{
    return job_ && !std::holds_alternative<Done>(job_->phase);
}

bool AttachmentSaving::startSaveAll(std::vector<std::int64_t> messageIds, std::filesystem::path folder)
{
    if (messageIds.empty()) {
        return false;
    }
    auto run = std::make_shared<Run>(Run{.folder = std::move(folder)});
    run->messageIds = std::move(messageIds);
    return start(std::move(run));
}

bool AttachmentSaving::startSave(std::vector<Attachment> attachments, std::filesystem::path folder)
{
    if (attachments.empty()) {
        return false;
    }
    auto run = std::make_shared<Run>(Run{.folder = std::move(folder)});
    run->attachments = std::move(attachments);
    return start(std::move(run));
}

// Takes everything the worker needs from the GUI thread up front: the store, the mail service and
// the translated text. The refusals come before the job is replaced, so a refused start leaves a
// finished job on show.
bool AttachmentSaving::start(std::shared_ptr<Run> run)
{
    if (isBusy()) {
        return false;
    }
    const MailStore* store = context_.state().store();
    MailService* mail = context_.mail();
    if (!store || !mail) {
        return false;
    }
    run->store = *store;
    run->mail = mail;
    run->noSubject = qtTrId("reader.noSubject");
    job_ = std::make_unique<Job>(Job{.folder = run->folder});
    const std::uint64_t generation = ++generation_;
    // A stop request cannot be withdrawn, so each job needs a fresh source; with the old one, a
    // save after a cancelled save would stop at once. The worker's copy shares its state with this
    // member, which is how cancel() reaches the job.
    stop_ = std::stop_source();
    emit changed();

    work_.post([this, run, generation, stop = stop_](std::stop_token shutdown) mutable {
        // Either the banner's cancel or the program's shutdown stops the job.
        const std::stop_callback onShutdown(shutdown, [&stop] { stop.request_stop(); });
        const std::stop_token token = stop.get_token();
        std::vector<Attachment> attachments = run->attachments;
        if (run->messageIds) {
            for (const std::int64_t id : *run->messageIds) {
                // A stop skips the remaining bodies but not the rest of the job, which goes on to
                // the export with the same stopped token and reports its result.
                if (token.stop_requested()) {
                    break;
                }
                std::optional<Message> message;
                try {
                    message = MessageStore(*run->store).message(id);
                } catch (...) {
                }
                // Only a body that was never fetched is downloaded; a partial one counts as
                // present.
                if (!message || message->bodyState != BodyState::none) {
                    continue;
                }
                const std::shared_ptr<AccountSyncEngine> engine = run->mail->resolveEngine(message->accountId);
                if (!engine) {
                    continue;
                }
                try {
                    engine->fetchBody(id, token);
                } catch (...) {
                    // The subject is settled here, but the list belongs to the GUI thread, so the
                    // append is queued there. It is dropped if the job has been dismissed or
                    // replaced by then.
                    QString subject = message->subject.empty() ? run->noSubject : QString::fromStdString(message->subject);
                    QMetaObject::invokeMethod(this, [this, generation, subject] {
                        if (generation == generation_ && job_) {
                            job_->unreachableMessages.push_back(subject);
                            emit changed();
                        }
                    }, Qt::QueuedConnection);
                }
            }
            try {
                // Read after the fetches, because a fetched body brings its attachment list. If
                // the read throws, the list stays empty and the job finishes with a total of 0.
                attachments = AttachmentStore(*run->store).visibleAttachments(*run->messageIds);
            } catch (...) {
                Log::warning(Log::Category::attachments,
                    "Bilagorna kunde inte läsas: " + Log::describe(std::current_exception()));
            }
        }
        // The account of each attachment's message; a message that is gone gets none.
        std::map<std::int64_t, std::int64_t> accounts;
        for (const Attachment& attachment : attachments) {
            // Several attachments often share a message, so an account already found is not looked
            // up again.
            if (accounts.contains(attachment.messageId)) {
                continue;
            }
            try {
                if (const std::optional<Message> message = MessageStore(*run->store).message(attachment.messageId)) {
                    accounts.emplace(attachment.messageId, message->accountId);
                }
            } catch (...) {
            }
        }
        // Queued calls to one object run in the order they were posted, so progress arrives before
        // the final result.
        const auto post = [this, generation](Phase phase) {
            QMetaObject::invokeMethod(
                this, [this, generation, phase = std::move(phase)] { setPhase(generation, phase); },
                Qt::QueuedConnection);
        };
        // Ends the preparing phase before the first file is handled; three attachments give a
        // total of 3.
        post(Saving{.progress = {.total = static_cast<int>(attachments.size())}});
        // Gets the bytes of one attachment: from the store when they are there, otherwise through
        // the engine of the message's account. A missing message or engine throws, so it cannot be
        // mistaken for an empty attachment.
        const auto fetch = [&run, &accounts](const Attachment& attachment, std::stop_token stop) -> Bytes {
            const auto account = accounts.find(attachment.messageId);
            if (account == accounts.end()) {
                throw std::filesystem::filesystem_error(
                    "message gone", std::make_error_code(std::errc::no_such_file_or_directory));
            }
            if (std::optional<Bytes> stored = ReaderStore(*run->store).attachmentData(attachment)) {
                return std::move(*stored);
            }
            const std::shared_ptr<AccountSyncEngine> engine = run->mail->resolveEngine(account->second);
            if (!engine) {
                throw std::filesystem::filesystem_error(
                    "no engine", std::make_error_code(std::errc::no_such_file_or_directory));
            }
            return engine->fetchAttachment(attachment, stop);
        };
        AttachmentExport::Result result = AttachmentExport::saveAll(
            attachments, run->folder, fetch, [&post](const AttachmentExport::Progress& progress) {
                post(Saving{.progress = progress});
            }, token);
        Log::info(Log::Category::attachments,
            "Spara alla: " + std::to_string(result.saved.size()) + " sparade, " + std::to_string(result.failed.size())
                + " misslyckades, avbrutet: " + (result.cancelled ? "1" : "0"));
        // Posted last, since the result is moved away here and the log line above still reads its
        // counts. This is what ends isBusy(), also after a cancel.
        post(Done{.result = std::move(result)});
    });
    return true;
}

// Equal phases are ignored, so repeated progress does not emit changed() again.
void AttachmentSaving::setPhase(std::uint64_t generation, Phase phase)
{
    if (generation != generation_ || !job_ || job_->phase == phase) {
        return;
    }
    job_->phase = std::move(phase);
    emit changed();
}

// The phase is left alone: the job stays busy until the worker's result arrives.
void AttachmentSaving::cancel()
{
    if (isBusy()) {
        stop_.request_stop();
    }
}

void AttachmentSaving::dismiss()
{
    if (job_ && std::holds_alternative<Done>(job_->phase)) {
        job_.reset();
        emit changed();
    }
}

}  // namespace corvane
