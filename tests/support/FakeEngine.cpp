/*
 * Records each engine call and then runs the operation's script, which decides whether the call
 * returns, throws or blocks. mutex_ guards the log and the stored messages, while each script has
 * a lock of its own. Recording ends and mutex_ is released before the script runs, so a test can
 * read calls() while an outcome holds a caller, and a call that throws is in the log all the same.
 * close is the exception: it is logged but has no script.
 */
#include "FakeEngine.h"

#include <utility>

namespace corvane::testing {

namespace {

std::string text(bool value)
{
    return value ? "true" : "false";
}

// An id of 0 prints as "0", so the log keeps it apart from an absent one.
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
    // Takes the lock itself, because saveDraft has released it by the time the script runs. The
    // number counts every stored draft, not only those answered here: if the first call is
    // scripted and the second falls back to this default, the second gets "draft-2".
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

// Empties the log lines only. sent_ and drafts_ stay, so the default draft ids go on counting.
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

// Must not be called with mutex_ held, since a std::mutex cannot be locked twice by one thread.
// That is why send and saveDraft, which store a message under the same lock, push their line
// themselves.
void FakeEngine::log(std::string call)
{
    const std::lock_guard lock(mutex_);
    calls_.push_back(std::move(call));
}

SyncResult FakeEngine::sync(std::stop_token stop)
{
    log("sync");
    return script.sync.run(std::move(stop));
}

// The id reaches only the log. Outcomes receive just the stop token, so a script tells messages
// apart by the order of the calls.
std::string FakeEngine::fetchBody(std::int64_t messageId, std::stop_token stop)
{
    log("fetchBody " + std::to_string(messageId));
    return script.fetchBody.run(std::move(stop));
}

Bytes FakeEngine::fetchAttachment(const Attachment& attachment, std::stop_token stop)
{
    log("fetchAttachment " + text(attachment.id));
    return script.fetchAttachment.run(std::move(stop));
}

std::int64_t FakeEngine::indexAttachments(std::int64_t limit, std::stop_token stop)
{
    log("indexAttachments " + std::to_string(limit));
    return script.indexAttachments.run(std::move(stop));
}

void FakeEngine::setSeen(std::int64_t messageId, bool seen, std::stop_token stop)
{
    log("setSeen " + std::to_string(messageId) + " " + text(seen));
    script.setSeen.run(std::move(stop));
}

void FakeEngine::setFlagged(std::int64_t messageId, bool flagged, std::stop_token stop)
{
    log("setFlagged " + std::to_string(messageId) + " " + text(flagged));
    script.setFlagged.run(std::move(stop));
}

void FakeEngine::send(
    const MIME::OutgoingMessage& message, std::optional<std::int64_t> replyingTo, std::stop_token stop)
{
    {
        // One lock covers the line and the message, so calls_ and sent_ keep the same order when
        // several threads send. The message is stored before the script runs, so a send scripted
        // to fail still shows up in sentMessages().
        const std::lock_guard lock(mutex_);
        calls_.push_back("send " + message.messageId + " " + text(replyingTo));
        sent_.push_back(message);
    }
    script.send.run(std::move(stop));
}

std::string FakeEngine::saveDraft(const MIME::OutgoingMessage& message, const std::optional<std::string>& replacing,
    std::optional<std::int64_t> replyingTo, std::stop_token stop)
{
    {
        const std::lock_guard lock(mutex_);
        calls_.push_back("saveDraft " + text(message.draftId) + " " + text(replacing) + " " + text(replyingTo));
        // Has to come before the script runs: the default outcome reads drafts_.size(), and the
        // first draft gets "draft-1" only because it is already counted.
        drafts_.push_back(message);
    }
    return script.saveDraft.run(std::move(stop));
}

void FakeEngine::deleteDraft(const std::string& remoteId, std::stop_token stop)
{
    log("deleteDraft " + remoteId);
    script.deleteDraft.run(std::move(stop));
}

void FakeEngine::move(
    std::int64_t messageId, const std::optional<Mailbox>& from, const Mailbox& to, std::stop_token stop)
{
    log("move " + std::to_string(messageId) + " " + text(from) + " " + text(to));
    script.move.run(std::move(stop));
}

void FakeEngine::archive(std::int64_t messageId, const std::optional<Mailbox>& from, std::stop_token stop)
{
    log("archive " + std::to_string(messageId) + " " + text(from));
    script.archive.run(std::move(stop));
}

void FakeEngine::trash(std::int64_t messageId, const std::optional<Mailbox>& from, std::stop_token stop)
{
    log("trash " + std::to_string(messageId) + " " + text(from));
    script.trash.run(std::move(stop));
}

std::optional<bool> FakeEngine::wasSent(const std::string& messageIdHeader, std::stop_token stop)
{
    log("wasSent " + messageIdHeader);
    return script.wasSent.run(std::move(stop));
}

void FakeEngine::addLabel(std::int64_t messageId, const Mailbox& label, std::stop_token stop)
{
    log("addLabel " + std::to_string(messageId) + " " + text(label));
    script.addLabel.run(std::move(stop));
}

// With nothing scripted this answers false, so a test that wants the cancellation to succeed has
// to script true.
bool FakeEngine::cancelScheduledSend(const std::string& ref, std::stop_token stop)
{
    log("cancelScheduledSend " + ref);
    return script.cancelScheduledSend.run(std::move(stop));
}

void FakeEngine::close() noexcept
{
    log("close");
}

}  // namespace corvane::testing
