#pragma once

#include "App/AsyncResult.h"
#include "App/Reader/ImagePermission.h"
#include "App/Reader/InlineImage.h"
#include "App/Reader/ReaderBody.h"
#include "App/WorkQueue.h"
#include "CoreModel/Attachment.h"
#include "CoreModel/Message.h"

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace corvane {

class MailService;
class MailStore;

// What the reader needs to show one message safely: the choice between sanitised HTML and plain
// text, whether remote content may load (a choice for one message until quit, or a stored rule for
// the sender's address or domain), the bytes of inline parts, the attachment list and quarantined
// copies to preview.
//
// Lives on the GUI thread and every member is called there. No database read or sanitising happens
// on it: they run on the object's workers and answer through `done` on the GUI thread, only while
// the receiver still exists. The stored allow list is held in memory (read when start() runs and
// again after each change), so imagePermission() answers at once.
class ReaderContent : public QObject {
    Q_OBJECT

public:
    // Where the content comes from; each is asked when it is needed, so they follow the model.
    struct Sources {
        // The open store; nothing while the database is not ready.
        std::function<const MailStore*()> store;
        // Nothing before the mail service has started.
        std::function<MailService*()> mail;
        // The folder of quarantined copies; nothing when there is no cache folder.
        std::function<std::optional<std::filesystem::path>()> attachmentCache;
    };

    template <class Value>
    using Done = std::function<void(Value)>;

    explicit ReaderContent(Sources sources, QObject* parent = nullptr);
    // shutdown().
    ~ReaderContent() override;

    // Reads the stored allow list; called once the store is ready.
    void start();
    // Drops the queued work and joins the workers; nothing answers afterwards.
    void shutdown();

    // Plain text with userChoice when asked for, at once and without reading anything; plain with
    // noHTML without a ready store or a readable HTML body; plain with unsafe when the sanitiser
    // refuses it; otherwise the sanitised HTML, after recording the message's privacy counts (a
    // message without an id records none). Never fails.
    void renderBody(
        const Message& message, bool allowRemote, bool preferPlain, QObject* receiver, Done<ReaderBody> done);

    // Allowed by sender when the stored list holds the sender's address or its domain; otherwise
    // allowed when the message's images were shown this run. Answers from memory.
    ImagePermission imagePermission(const Message& message) const;
    // For this run only; a message without an id is never shown.
    void showImages(std::int64_t messageId);
    // Stores the allowance (a failed write changes nothing), reads the list again and then raises
    // the revision; an address without a domain allows nothing by domain but still raises it.
    void allowImages(const std::string& sender, RemoteContentScope scope);
    // Removes the sender's address and domain allowances, forgets the message's shown images, and
    // raises the revision once the list is read again.
    void revokeImages(const std::string& sender, std::int64_t messageId);

    // The message's part with that content id (compared without case) with its bytes, stored or
    // fetched by the mail service; nothing without a ready store or mail service, for an unknown
    // id or when the bytes cannot be had.
    void inlineImage(std::int64_t messageId, std::int64_t accountId, const QString& contentId, QObject* receiver,
        Done<std::optional<InlineImage>> done);
    // The message's attachments in id order; empty without a ready store or when the read fails.
    void attachments(std::int64_t messageId, QObject* receiver, Done<std::vector<Attachment>> done);
    // The message's stored plain text; nothing without one, a ready store or when the read fails.
    void bodyText(const Message& message, QObject* receiver, Done<std::optional<std::string>> done);
    // The ids of the message's conversation by date (the message alone without one); empty for a
    // message that is gone, without a ready store or when the read fails.
    void threadMessageIds(std::int64_t messageId, QObject* receiver, Done<std::vector<std::int64_t>> done);
    // The attachments of these messages shown as files (not inline parts with a content id), by
    // message date, message and attachment; empty on any failure.
    void visibleAttachments(
        std::vector<std::int64_t> messageIds, QObject* receiver, Done<std::vector<Attachment>> done);
    // The attachment's bytes written anew as a quarantined file in its own folder under the
    // attachment cache. Fails with a file-not-found error without a mail service, for an
    // attachment without an id or without a cache folder; passes on the fetch's and the write's
    // errors.
    void quarantinedFile(const Attachment& attachment, std::int64_t accountId, QObject* receiver,
        Done<AsyncResult<std::filesystem::path>> done);

    const std::set<std::int64_t>& imagesShownMessages() const noexcept { return imagesShownMessages_; }
    // Rises by one after every allow and revoke, once the list has been read again.
    std::int64_t remoteAllowRevision() const noexcept { return remoteAllowRevision_; }

    // Blocks until the work queued before the call has finished; its answers are then posted to
    // the GUI thread. For tests.
    void waitForWork();

signals:
    // What imagePermission() answers may have changed: a shown message, a new revision, or the
    // list read at start.
    void permissionChanged();
    void remoteAllowRevisionChanged();

private:
    // Runs `work` with the store on the store worker and hands its value to `done` on the GUI
    // thread while `receiver` exists. `fallback` answers when there is no ready store.
    template <class Value, class Work>
    void readStore(QObject* receiver, Done<Value> done, Value fallback, Work work);
    // Runs `write` on the store worker, reads the list again and applies it with a new revision.
    void changeAllowList(std::function<void(const MailStore&)> write);
    void setAllowList(std::set<std::string> entries);
    // A copy of the open store for a worker; nothing while the database is not ready.
    std::optional<MailStore> readyStore() const;
    // The receiver to answer, or this object when there is none. GUI thread.
    QPointer<QObject> targetOf(QObject* receiver);
    // Posts `answer` to the GUI thread, where it runs only while `target` still exists. Any thread.
    void answer(QPointer<QObject> target, std::function<void()> answer);

    const Sources sources_;
    std::set<std::int64_t> imagesShownMessages_;
    std::int64_t remoteAllowRevision_ = 0;
    std::set<std::string> allowList_;
    // Store reads and writes, in order; the allow list is read again after each of its writes on
    // this one thread, so the last answer is the newest list.
    WorkQueue storeWork_{"läsarens lagring", 1};
    // Sanitising may take a while on large mail; it does not hold up inline images.
    WorkQueue renderWork_{"läsarens rendering", 1};
};

}  // namespace corvane
