/*
 * Answers the reader's questions about a message by running the slow parts on two queues and
 * posting the results back to the GUI thread. Database jobs carry their own copy of the store and
 * leave the allow list and the shown messages alone; those change on the GUI thread. One queue
 * takes store reads, allow-list writes and quarantine files in order, the other takes sanitising.
 * readStore() is the common path for simple reads, changeAllowList() the one for writes, and
 * answer() makes the last check that the receiver still exists.
 */
#include "App/Reader/ReaderContent.h"

#include "App/MailService.h"
#include "Attachments/AttachmentQuarantine.h"
#include "Platform/Log.h"
#include "Privacy/HTMLSanitizer.h"
#include "Privacy/PrivacyText.h"
#include "Storage/AttachmentStore.h"
#include "Storage/MailStore.h"
#include "Storage/MessageListStore.h"
#include "Storage/ReaderStore.h"

#include <QPointer>

#include <system_error>
#include <utility>

namespace corvane {

namespace {

// Called on the store worker, so it returns the set for the GUI thread to apply instead of
// touching allowList_.
std::set<std::string> readAllowList(const MailStore& store)
{
    try {
        const std::vector<std::string> entries = ReaderStore(store).remoteContentAllowList();
        return {entries.begin(), entries.end()};
    } catch (...) {
        // Nothing is then allowed by sender: remote content stays blocked.
        Log::error(Log::Category::reader,
            "Kunde inte läsa listan över tillåtet fjärrinnehåll: " + Log::describe(std::current_exception()));
        return {};
    }
}

// Builds the error without throwing it, since the failure travels inside an AsyncResult.
std::exception_ptr fileNotFound(const char* what)
{
    return std::make_exception_ptr(
        std::filesystem::filesystem_error(what, std::make_error_code(std::errc::no_such_file_or_directory)));
}

QByteArray toByteArray(const Bytes& bytes)
{
    // The QByteArray built from a pointer and a length copies the data, so it outlives `bytes` and
    // keeps zero bytes that a C string would end at.
    const std::string_view text = asStringView(bytes);
    return {text.data(), static_cast<qsizetype>(text.size())};
}

}  // namespace

ReaderContent::ReaderContent(Sources sources, QObject* parent)
    : QObject(parent)
    , sources_(std::move(sources))
{
}

std::optional<MailStore> ReaderContent::readyStore() const
{
    // The pointer is read on the GUI thread and a copy handed out, so a worker does not depend on
    // the pointer staying valid.
    const MailStore* store = sources_.store();
    return store ? std::optional(*store) : std::nullopt;
}

ReaderContent::~ReaderContent()
{
    // Queued and running jobs hold a plain `this`, so both workers must have ended before the
    // members go.
    shutdown();
}

void ReaderContent::start()
{
    const std::optional<MailStore> store = readyStore();
    if (!store) {
        return;
    }
    // Until the posted set arrives allowList_ is still empty, so imagePermission() finds no sender
    // rule in the meantime.
    storeWork_.post([this, store = *store](std::stop_token) {
        std::set<std::string> entries = readAllowList(store);
        QMetaObject::invokeMethod(
            this, [this, entries = std::move(entries)]() mutable { setAllowList(std::move(entries)); },
            Qt::QueuedConnection);
    });
}

void ReaderContent::shutdown()
{
    renderWork_.cancel();
    storeWork_.cancel();
}

QPointer<QObject> ReaderContent::targetOf(QObject* receiver)
{
    // Falling back to this object lets the check in answer() pass for a caller without a receiver;
    // a receiver destroyed later leaves the QPointer null and the answer is dropped.
    return QPointer<QObject>(receiver ? receiver : this);
}

void ReaderContent::answer(QPointer<QObject> target, std::function<void()> answer)
{
    // The workers are joined before this object goes, so `this` outlives the posted call; the
    // receiver is checked where it lives.
    QMetaObject::invokeMethod(
        this,
        [target, answer = std::move(answer)] {
            if (target) {
                answer();
            }
        },
        Qt::QueuedConnection);
}

template <class Value, class Work>
void ReaderContent::readStore(QObject* receiver, Done<Value> done, Value fallback, Work work)
{
    const std::optional<MailStore> store = readyStore();
    if (!store) {
        // The fallback is posted too, not handed over at once, so `done` runs after the caller has
        // returned whether or not there is a store. ReaderSession::receive() depends on that.
        answer(targetOf(receiver), [done = std::move(done), fallback = std::move(fallback)] { done(fallback); });
        return;
    }
    storeWork_.post([this, target = targetOf(receiver), store = *store, done = std::move(done),
                        fallback = std::move(fallback), work = std::move(work)](std::stop_token) mutable {
        // If work() throws, the assignment below does not happen and the fallback is what goes
        // out.
        Value value = std::move(fallback);
        try {
            value = work(store);
        } catch (...) {
            Log::warning(
                Log::Category::reader, "Läsaren kunde inte läsa databasen: " + Log::describe(std::current_exception()));
        }
        answer(target, [done = std::move(done), value = std::move(value)]() mutable { done(std::move(value)); });
    });
}

// The two early cases call `done` before this returns, while a real render answers later through
// the event loop. A caller must therefore set up whatever its `done` compares against before
// calling, as ReaderSession::renderIfChanged() does with its key.
void ReaderContent::renderBody(
    const Message& message, bool allowRemote, bool preferPlain, QObject* receiver, Done<ReaderBody> done)
{
    using PlainReason = ReaderBody::PlainReason;
    if (preferPlain) {
        done(ReaderBody::plain(PlainReason::userChoice));
        return;
    }
    const std::optional<MailStore> store = readyStore();
    if (!store) {
        done(ReaderBody::plain(PlainReason::noHTML));
        return;
    }
    // The message is captured by value, because the caller's reference may be gone when the job
    // runs.
    renderWork_.post([this, target = targetOf(receiver), store = *store, message, allowRemote, done = std::move(done)](
                         std::stop_token) mutable {
        // Remains the answer both when the read throws and when there is no HTML.
        ReaderBody body = ReaderBody::plain(PlainReason::noHTML);
        std::optional<std::string> html;
        try {
            html = ReaderStore(store).htmlBody(message);
        } catch (...) {
            Log::warning(
                Log::Category::reader, "HTML-delen kunde inte läsas: " + Log::describe(std::current_exception()));
        }
        if (html) {
            try {
                SanitizedHTML sanitized = HTMLSanitizer::sanitize(*html, allowRemote);
                if (message.id) {
                    // This write has its own try block: without it a failed write of the counts
                    // would reach the outer catch and turn well sanitised HTML into `unsafe`.
                    try {
                        ReaderStore(store).savePrivacyStat(
                            *message.id, sanitized.trackersBlocked, sanitized.remoteBlocked);
                    } catch (...) {
                        Log::warning(Log::Category::reader,
                            "Integritetsräkningen kunde inte sparas: " + Log::describe(std::current_exception()));
                    }
                }
                // Moved last, since the counts above are read from the same object.
                body = ReaderBody::html(std::move(sanitized));
            } catch (...) {
                // An exception from the sanitiser ends here, and nothing of the raw HTML is passed
                // on.
                body = ReaderBody::plain(PlainReason::unsafe);
            }
        }
        answer(target, [done = std::move(done), body = std::move(body)]() mutable { done(std::move(body)); });
    });
}

ImagePermission ReaderContent::imagePermission(const Message& message) const
{
    const ReaderStore::RemoteContentEntries entries = ReaderStore::remoteContentEntries(message.fromAddr);
    // The domain is tested before the address, so with both stored the answer names the wider
    // rule. substr(1) leaves the entry's first character out of the domain reported.
    if (entries.domain && allowList_.contains(*entries.domain)) {
        return {.allowed = true, .bySender = true, .domain = entries.domain->substr(1)};
    }
    if (allowList_.contains(entries.address)) {
        return {.allowed = true, .bySender = true, .domain = std::nullopt};
    }
    // No stored rule matches, so only a choice made for this message can allow; without an id
    // there is nothing to look up and the answer is no.
    return {.allowed = message.id && imagesShownMessages_.contains(*message.id), .bySender = false, .domain = {}};
}

void ReaderContent::showImages(std::int64_t messageId)
{
    // insert().second is false for a message already in the set, so showing it again emits nothing
    // and causes no new render.
    if (imagesShownMessages_.insert(messageId).second) {
        emit permissionChanged();
    }
}

void ReaderContent::allowImages(const std::string& sender, RemoteContentScope scope)
{
    const ReaderStore::RemoteContentScope stored = scope == RemoteContentScope::domain
        ? ReaderStore::RemoteContentScope::domain
        : ReaderStore::RemoteContentScope::address;
    // The sender and scope are copied into the function, since it runs later on the store worker.
    changeAllowList(
        [sender, stored](const MailStore& store) { ReaderStore(store).allowRemoteContent(sender, stored); });
}

void ReaderContent::revokeImages(const std::string& sender, std::int64_t messageId)
{
    // The choice for this message is forgotten at once, while the stored rules stay in allowList_
    // until the list has been read again. permissionChanged can therefore come twice for one call.
    if (imagesShownMessages_.erase(messageId) > 0) {
        emit permissionChanged();
    }
    changeAllowList([sender](const MailStore& store) { ReaderStore(store).revokeRemoteContent(sender); });
}

void ReaderContent::changeAllowList(std::function<void(const MailStore&)> write)
{
    // Runs on the GUI thread on both paths. With nullopt the list is kept but the revision still
    // rises, so a listener learns that the request has ended. The list is replaced before the
    // signals, because their handlers may ask imagePermission() straight away.
    const auto raiseRevision = [this](std::optional<std::set<std::string>> entries) {
        if (entries) {
            allowList_ = std::move(*entries);
        }
        ++remoteAllowRevision_;
        emit remoteAllowRevisionChanged();
        emit permissionChanged();
    };
    const std::optional<MailStore> store = readyStore();
    if (!store) {
        raiseRevision(std::nullopt);
        return;
    }
    storeWork_.post([this, store = *store, write = std::move(write), raiseRevision](std::stop_token) {
        try {
            write(store);
        } catch (...) {
            Log::error(Log::Category::reader,
                "Tillåtelsen för fjärrinnehåll kunde inte ändras: " + Log::describe(std::current_exception()));
        }
        // Read again even after a failed write, so that memory follows what the store holds and
        // not what was attempted.
        std::set<std::string> entries = readAllowList(store);
        QMetaObject::invokeMethod(
            this, [raiseRevision, entries = std::move(entries)]() mutable { raiseRevision(std::move(entries)); },
            Qt::QueuedConnection);
    });
}

void ReaderContent::setAllowList(std::set<std::string> entries)
{
    // An unchanged list, such as an empty one read at start, emits nothing.
    if (allowList_ != entries) {
        allowList_ = std::move(entries);
        emit permissionChanged();
    }
}

// Works in two steps: the part's row is read on the store worker, then the mail service is asked
// for the bytes from the GUI thread. The first step answers to this object, since its continuation
// uses sources_; the caller's receiver is tested there by hand and then passed on to the second
// step.
void ReaderContent::inlineImage(std::int64_t messageId, std::int64_t accountId, const QString& contentId,
    QObject* receiver, Done<std::optional<InlineImage>> done)
{
    const QPointer<QObject> target = targetOf(receiver);
    readStore<std::optional<Attachment>>(
        this,
        [this, target, accountId, done = std::move(done)](std::optional<Attachment> attachment) {
            // Asked for after the read, so this is the mail service present now and not the one
            // present when the call was made.
            MailService* mail = sources_.mail();
            if (!target) {
                return;
            }
            if (!attachment || !mail) {
                done(std::nullopt);
                return;
            }
            mail->attachmentData(*attachment, accountId, target,
                [done, mimeType = QString::fromStdString(attachment->mimeType)](const AsyncResult<Bytes>& bytes) {
                    if (!bytes.succeeded()) {
                        done(std::nullopt);
                        return;
                    }
                    done(InlineImage{.data = toByteArray(bytes.value()), .mimeType = mimeType});
                });
        },
        std::nullopt,
        [messageId, contentId = contentId.toStdString()](
            const MailStore& store) { return ReaderStore(store).attachment(messageId, contentId); });
}

void ReaderContent::attachments(std::int64_t messageId, QObject* receiver, Done<std::vector<Attachment>> done)
{
    readStore<std::vector<Attachment>>(receiver, std::move(done), {},
        [messageId](const MailStore& store) { return ReaderStore(store).attachments(messageId); });
}

void ReaderContent::bodyText(const Message& message, QObject* receiver, Done<std::optional<std::string>> done)
{
    readStore<std::optional<std::string>>(receiver, std::move(done), std::nullopt,
        [message](const MailStore& store) -> std::optional<std::string> {
            // Part of the store job, so filtering a long text stays off the GUI thread as well.
            if (std::optional<std::string> text = MessageListStore(store).bodyText(message)) {
                return PrivacyText::withoutReplacementFloods(std::move(*text));
            }
            return std::nullopt;
        });
}

void ReaderContent::threadMessageIds(
    std::int64_t messageId, QObject* receiver, Done<std::vector<std::int64_t>> done)
{
    readStore<std::vector<std::int64_t>>(receiver, std::move(done), {}, [messageId](const MailStore& store) {
        std::vector<std::int64_t> ids;
        for (const Message& message : AttachmentStore(store).threadMessages(messageId)) {
            // An id is all the caller gets, so a message without one has nothing to contribute.
            if (message.id) {
                ids.push_back(*message.id);
            }
        }
        return ids;
    });
}

void ReaderContent::visibleAttachments(
    std::vector<std::int64_t> messageIds, QObject* receiver, Done<std::vector<Attachment>> done)
{
    // The ids move into the job, and the answer is one flat list for all the messages;
    // ReaderSession takes its size as the conversation's count.
    readStore<std::vector<Attachment>>(receiver, std::move(done), {},
        [messageIds = std::move(messageIds)](
            const MailStore& store) { return AttachmentStore(store).visibleAttachments(messageIds); });
}

void ReaderContent::quarantinedFile(const Attachment& attachment, std::int64_t accountId, QObject* receiver,
    Done<AsyncResult<std::filesystem::path>> done)
{
    using Result = AsyncResult<std::filesystem::path>;
    MailService* mail = sources_.mail();
    const std::optional<std::filesystem::path> folder = sources_.attachmentCache();
    // Tested before the fetch, because the write below needs both the id and the folder; without
    // them the bytes would be fetched for nothing.
    if (!mail || !attachment.id || !folder) {
        answer(targetOf(receiver),
            [done = std::move(done)] { done(Result::failure(fileNotFound("no attachment to preview"))); });
        return;
    }
    const QPointer<QObject> target = targetOf(receiver);
    // The folder found above is copied along, so the write uses it even if sources_ would give
    // another one by the time the bytes arrive.
    mail->attachmentData(attachment, accountId, target,
        [this, target, attachment, folder = *folder, done = std::move(done)](const AsyncResult<Bytes>& bytes) {
            if (!bytes.succeeded()) {
                done(Result::failure(bytes.error()));
                return;
            }
            // Writing may take a while for a large part; it leaves the GUI thread.
            storeWork_.post([this, target, attachment, folder, bytes = bytes.value(), done](std::stop_token) {
                // Starts empty because the outcome is known only after the write. Success and
                // exception each fill it, so the dereference below has a value.
                std::optional<Result> written;
                try {
                    written.emplace(Result::success(
                        AttachmentQuarantine::write(bytes, attachment.filename, *attachment.id, folder)));
                } catch (...) {
                    written.emplace(Result::failure(std::current_exception()));
                }
                answer(target, [done, written = std::move(*written)] { done(written); });
            });
        });
}

void ReaderContent::waitForWork()
{
    // Covers jobs already in the queues. A quarantine file whose bytes are still being fetched has
    // no job yet, so this does not wait for it.
    renderWork_.waitUntilIdle();
    storeWork_.waitUntilIdle();
}

}  // namespace corvane
