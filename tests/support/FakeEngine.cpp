#include "FakeEngine.h"

namespace corvane::testing {

namespace {

std::string text(bool value)
{
    return value ? "true" : "false";
}

std::string text(std::optional<std::int64_t> value)
{
    return value ? std::to_string(*value) : "nil";
}

std::string text(const std::optional<std::string>& value)
{
    return value.value_or("nil");
}

std::string text(const Mailbox& mailbox)
{
    return text(mailbox.id);
}

std::string text(const std::optional<Mailbox>& mailbox)
{
    return mailbox ? text(*mailbox) : "nil";
}

}  // namespace

FakeEngine::FakeEngine(std::int64_t accountId)
    : accountId_(accountId)
{
    script.saveDraft.byDefault([this] {
        const std::lock_guard lock(mutex_);
        return "draft-" + std::to_string(drafts_.size());
    });
}

std::vector<std::string> FakeEngine::calls() const
{
    const std::lock_guard lock(mutex_);
    return calls_;
}

void FakeEngine::clearCalls()
{
    const std::lock_guard lock(mutex_);
    calls_.clear();
}

std::vector<MIME::OutgoingMessage> FakeEngine::sentMessages() const
{
    const std::lock_guard lock(mutex_);
    return sent_;
}

std::vector<MIME::OutgoingMessage> FakeEngine::savedDrafts() const
{
    const std::lock_guard lock(mutex_);
    return drafts_;
}

void FakeEngine::log(std::string call)
{
    const std::lock_guard lock(mutex_);
    calls_.push_back(std::move(call));
}

SyncResult FakeEngine::sync()
{
    log("sync");
    return script.sync.run();
}

std::string FakeEngine::fetchBody(std::int64_t messageId)
{
    log("fetchBody " + std::to_string(messageId));
    return script.fetchBody.run();
}

Bytes FakeEngine::fetchAttachment(const Attachment& attachment)
{
    log("fetchAttachment " + text(attachment.id));
    return script.fetchAttachment.run();
}

std::int64_t FakeEngine::indexAttachments(std::int64_t limit)
{
    log("indexAttachments " + std::to_string(limit));
    return script.indexAttachments.run();
}

void FakeEngine::setSeen(std::int64_t messageId, bool seen)
{
    log("setSeen " + std::to_string(messageId) + " " + text(seen));
    script.setSeen.run();
}

void FakeEngine::setFlagged(std::int64_t messageId, bool flagged)
{
    log("setFlagged " + std::to_string(messageId) + " " + text(flagged));
    script.setFlagged.run();
}

void FakeEngine::send(const MIME::OutgoingMessage& message, std::optional<std::int64_t> replyingTo)
{
    {
        const std::lock_guard lock(mutex_);
        calls_.push_back("send " + message.messageId + " " + text(replyingTo));
        sent_.push_back(message);
    }
    script.send.run();
}

std::string FakeEngine::saveDraft(const MIME::OutgoingMessage& message, const std::optional<std::string>& replacing,
    std::optional<std::int64_t> replyingTo)
{
    {
        const std::lock_guard lock(mutex_);
        calls_.push_back("saveDraft " + text(message.draftId) + " " + text(replacing) + " " + text(replyingTo));
        drafts_.push_back(message);
    }
    return script.saveDraft.run();
}

void FakeEngine::deleteDraft(const std::string& remoteId)
{
    log("deleteDraft " + remoteId);
    script.deleteDraft.run();
}

void FakeEngine::move(std::int64_t messageId, const std::optional<Mailbox>& from, const Mailbox& to)
{
    log("move " + std::to_string(messageId) + " " + text(from) + " " + text(to));
    script.move.run();
}

void FakeEngine::archive(std::int64_t messageId, const std::optional<Mailbox>& from)
{
    log("archive " + std::to_string(messageId) + " " + text(from));
    script.archive.run();
}

void FakeEngine::trash(std::int64_t messageId, const std::optional<Mailbox>& from)
{
    log("trash " + std::to_string(messageId) + " " + text(from));
    script.trash.run();
}

std::optional<bool> FakeEngine::wasSent(const std::string& messageIdHeader)
{
    log("wasSent " + messageIdHeader);
    return script.wasSent.run();
}

void FakeEngine::addLabel(std::int64_t messageId, const Mailbox& label)
{
    log("addLabel " + std::to_string(messageId) + " " + text(label));
    script.addLabel.run();
}

bool FakeEngine::cancelScheduledSend(const std::string& ref)
{
    log("cancelScheduledSend " + ref);
    return script.cancelScheduledSend.run();
}

}  // namespace corvane::testing
