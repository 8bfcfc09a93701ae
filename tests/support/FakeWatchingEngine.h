/*
 * Lets a test script and observe the push side of an engine. Tests queue pushes, watchInbox()
 * takes the oldest one for each call, and with an empty queue it blocks until its stop token is
 * triggered. syncInbox() follows `inboxSync`, while the other engine operations pass straight to
 * `engine`. The queue and both counters share one mutex, which is released before a push or sync
 * script runs, so a test can read the counters or queue more work meanwhile.
 */
#pragma once

#include "FakeEngine.h"
#include "Providers/InboxWatching.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <stop_token>
#include <string>
#include <vector>

namespace corvane::testing {

// An engine with push, for the coordinator and its watchers: the engine operations go to a
// FakeEngine (`engine`, scripted and logged there); watchInbox() and syncInbox() follow scripts
// of their own. An unscripted push lasts until its caller stops it, like a healthy IDLE session.
class FakeWatchingEngine final : public InboxWatching {
public:
    using Push = std::function<void(std::stop_token)>;

    explicit FakeWatchingEngine(std::int64_t accountId = 1)
        : engine(accountId)
    {
    }

    // The next push not yet scripted runs this.
    void thenPush(Push push)
    {
        std::lock_guard guard(mutex_);
        pushes_.push_back(std::move(push));
    }
    // The next push not yet scripted fails to start.
    template <class Error>
    void thenPushFails(Error error)
    {
        // The error is copied into the queue and thrown out of watchInbox() as type `Error`. Such
        // a push has already been counted by then, so watches() includes it.
        thenPush([error](std::stop_token) { throw error; });
    }
    // The next push not yet scripted ends normally at once.
    void thenPushEnds()
    {
        thenPush([](std::stop_token) {});
    }

    // Pushes begun and inbox syncs called so far.
    int watches() const
    {
        std::lock_guard guard(mutex_);
        return watches_;
    }
    int inboxSyncs() const
    {
        std::lock_guard guard(mutex_);
        return inboxSyncs_;
    }
    // Blocks (in real time, at most `timeout`) until `count` pushes have begun.
    bool waitForWatches(int count, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const
    {
        std::unique_lock guard(mutex_);
        // The predicate is tested before the first wait, so pushes begun earlier count too. The
        // count is a running total: after one push, waiting for the next takes a `count` of 2. The
        // result is false when the time runs out first.
        return changed_.wait_for(guard, timeout, [&] { return watches_ >= count; });
    }

    std::int64_t accountId() const override { return engine.accountId(); }
    SyncResult sync(std::stop_token stop) override { return engine.sync(stop); }
    std::string fetchBody(std::int64_t messageId, std::stop_token stop) override
    {
        return engine.fetchBody(messageId, stop);
    }
    Bytes fetchAttachment(const Attachment& attachment, std::stop_token stop) override
    {
        return engine.fetchAttachment(attachment, stop);
    }
    std::int64_t indexAttachments(std::int64_t limit, std::stop_token stop) override
    {
        return engine.indexAttachments(limit, stop);
    }
    void setSeen(std::int64_t messageId, bool seen, std::stop_token stop) override
    {
        engine.setSeen(messageId, seen, stop);
    }
    void setFlagged(std::int64_t messageId, bool flagged, std::stop_token stop) override
    {
        engine.setFlagged(messageId, flagged, stop);
    }
    void send(
        const MIME::OutgoingMessage& message, std::optional<std::int64_t> replyingTo, std::stop_token stop) override
    {
        engine.send(message, replyingTo, stop);
    }
    std::string saveDraft(const MIME::OutgoingMessage& message, const std::optional<std::string>& replacing,
        std::optional<std::int64_t> replyingTo, std::stop_token stop) override
    {
        return engine.saveDraft(message, replacing, replyingTo, stop);
    }
    void deleteDraft(const std::string& remoteId, std::stop_token stop) override { engine.deleteDraft(remoteId, stop); }
    void move(
        std::int64_t messageId, const std::optional<Mailbox>& from, const Mailbox& to, std::stop_token stop) override
    {
        engine.move(messageId, from, to, stop);
    }
    void archive(std::int64_t messageId, const std::optional<Mailbox>& from, std::stop_token stop) override
    {
        engine.archive(messageId, from, stop);
    }
    void trash(std::int64_t messageId, const std::optional<Mailbox>& from, std::stop_token stop) override
    {
        engine.trash(messageId, from, stop);
    }
    std::optional<bool> wasSent(const std::string& messageIdHeader, std::stop_token stop) override
    {
        return engine.wasSent(messageIdHeader, stop);
    }
    void addLabel(std::int64_t messageId, const Mailbox& label, std::stop_token stop) override
    {
        engine.addLabel(messageId, label, stop);
    }
    bool cancelScheduledSend(const std::string& ref, std::stop_token stop) override
    {
        return engine.cancelScheduledSend(ref, stop);
    }

    void watchInbox(std::stop_token stop) override
    {
        Push push;
        {
            // Counting and taking the script share one lock, so with A and B queued, the call
            // counted first runs A and the next runs B, even on different threads.
            std::lock_guard guard(mutex_);
            ++watches_;
            if (!pushes_.empty()) {
                push = std::move(pushes_.front());
                pushes_.pop_front();
            }
        }
        // Comes before the push runs; otherwise waitForWatches() would not be woken until a long
        // push had ended.
        changed_.notify_all();
        // An empty function in the queue counts as unscripted and falls through to the wait below.
        if (push) {
            push(stop);
            return;
        }
        // The predicate stays false, so only a stop request ends the wait, at once if it was made
        // before the call. A token without a stop source would block here for good. The `_any`
        // variant is the one whose wait takes a stop token.
        std::mutex mutex;
        std::condition_variable_any stopped;
        std::unique_lock lock(mutex);
        stopped.wait(lock, stop, [] { return false; });
    }

    SyncResult syncInbox(std::stop_token stop) override
    {
        {
            std::lock_guard guard(mutex_);
            // Counted before the script runs, so a sync that is still running or has thrown is
            // included.
            ++inboxSyncs_;
        }
        return inboxSync.run(stop);
    }

    FakeEngine engine;
    FakeEngine::Script<SyncResult> inboxSync;

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::deque<Push> pushes_;
    int watches_ = 0;
    int inboxSyncs_ = 0;
};

}  // namespace corvane::testing
