#pragma once

#include "MIME/OutgoingMessage.h"
#include "Platform/CancellationError.h"
#include "Providers/AccountSyncEngine.h"

#include <atomic>
#include <concepts>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace corvane::testing {

// An engine whose every operation follows a script: each call takes the next queued outcome of
// its operation, or the operation's default when none is queued. Every call is logged first, as
// one line of the operation's name and arguments ("setSeen 7 true", "move 7 nil 3"; mailboxes by
// id, an absent value as nil). Any thread may call, script or read the log at once; outcomes run
// outside the engine's locks, so one may block to hold a caller inside an operation. An outcome
// may take the call's stop token, to block until the caller cancels it.
class FakeEngine : public AccountSyncEngine {
public:
    // What one call does: returns the operation's result or throws.
    template <class Result>
    using Outcome = std::function<Result(std::stop_token)>;

    // Blocks until a stop is requested on the token, then throws CancellationError, as an engine
    // does whose server call is cancelled.
    [[noreturn]] static void waitUntilStopped(std::stop_token stop)
    {
        std::mutex mutex;
        std::condition_variable_any stopped;
        std::unique_lock lock(mutex);
        stopped.wait(lock, stop, [] { return false; });
        throw CancellationError();
    }

    template <class Result>
    class Script {
    public:
        // The next call not yet scripted runs this.
        void then(Outcome<Result> outcome)
        {
            const std::lock_guard lock(mutex_);
            queued_.push_back(std::move(outcome));
        }
        // The same for an outcome that ignores the stop token.
        template <class Function>
        requires(std::invocable<Function&> && !std::invocable<Function&, std::stop_token>) void then(Function outcome)
        {
            then(ignoringStop(std::move(outcome)));
        }
        // The next call not yet scripted throws a copy of the error.
        template <class Error>
        void thenThrow(Error error)
        {
            then([error]() -> Result { throw error; });
        }
        // The next call not yet scripted returns the value.
        template <class Value>
        requires(!std::is_void_v<Result>) void thenReturn(Value value)
        {
            then([value]() -> Result { return value; });
        }
        // Runs when nothing is queued; replaces the previous default.
        void byDefault(Outcome<Result> outcome)
        {
            const std::lock_guard lock(mutex_);
            fallback_ = std::move(outcome);
        }
        template <class Function>
        requires(std::invocable<Function&> && !std::invocable<Function&, std::stop_token>) void byDefault(
            Function outcome)
        {
            byDefault(ignoringStop(std::move(outcome)));
        }
        template <class Error>
        void alwaysThrow(Error error)
        {
            byDefault([error]() -> Result { throw error; });
        }

        Result run(std::stop_token stop)
        {
            Outcome<Result> outcome;
            {
                const std::lock_guard lock(mutex_);
                if (!queued_.empty()) {
                    outcome = std::move(queued_.front());
                    queued_.pop_front();
                } else {
                    outcome = fallback_;
                }
            }
            if (outcome) {
                return outcome(std::move(stop));
            }
            return Result();
        }

    private:
        template <class Function>
        static Outcome<Result> ignoringStop(Function outcome)
        {
            return [outcome = std::move(outcome)](std::stop_token) mutable -> Result { return outcome(); };
        }

        std::mutex mutex_;
        std::deque<Outcome<Result>> queued_;
        // Empty: succeed with a value-initialised result (false, 0, "", nothing).
        Outcome<Result> fallback_;
    };

    struct Scripts {
        Script<SyncResult> sync;
        Script<std::string> fetchBody;
        Script<Bytes> fetchAttachment;
        Script<std::int64_t> indexAttachments;
        Script<void> setSeen;
        Script<void> setFlagged;
        Script<void> send;
        // Default: the id "draft-" and the number of the call, so uploads are told apart.
        Script<std::string> saveDraft;
        Script<void> deleteDraft;
        Script<void> move;
        Script<void> archive;
        Script<void> trash;
        // Default: nothing, the engine cannot tell.
        Script<std::optional<bool>> wasSent;
        Script<void> addLabel;
        Script<bool> cancelScheduledSend;
    };

    explicit FakeEngine(std::int64_t accountId = 1);

    void setAccountId(std::int64_t accountId) { accountId_ = accountId; }
    std::int64_t accountId() const override { return accountId_; }

    // A copy of the log, oldest call first.
    std::vector<std::string> calls() const;
    void clearCalls();
    // The messages handed to send and saveDraft, in call order.
    std::vector<MIME::OutgoingMessage> sentMessages() const;
    std::vector<MIME::OutgoingMessage> savedDrafts() const;

    SyncResult sync(std::stop_token stop) override;
    std::string fetchBody(std::int64_t messageId, std::stop_token stop) override;
    Bytes fetchAttachment(const Attachment& attachment, std::stop_token stop) override;
    std::int64_t indexAttachments(std::int64_t limit, std::stop_token stop) override;
    void setSeen(std::int64_t messageId, bool seen, std::stop_token stop) override;
    void setFlagged(std::int64_t messageId, bool flagged, std::stop_token stop) override;
    void send(
        const MIME::OutgoingMessage& message, std::optional<std::int64_t> replyingTo, std::stop_token stop) override;
    std::string saveDraft(const MIME::OutgoingMessage& message, const std::optional<std::string>& replacing,
        std::optional<std::int64_t> replyingTo, std::stop_token stop) override;
    void deleteDraft(const std::string& remoteId, std::stop_token stop) override;
    void move(
        std::int64_t messageId, const std::optional<Mailbox>& from, const Mailbox& to, std::stop_token stop) override;
    void archive(std::int64_t messageId, const std::optional<Mailbox>& from, std::stop_token stop) override;
    void trash(std::int64_t messageId, const std::optional<Mailbox>& from, std::stop_token stop) override;
    std::optional<bool> wasSent(const std::string& messageIdHeader, std::stop_token stop) override;
    void addLabel(std::int64_t messageId, const Mailbox& label, std::stop_token stop) override;
    bool cancelScheduledSend(const std::string& ref, std::stop_token stop) override;
    // Logged as "close".
    void close() noexcept override;

    Scripts script;

private:
    void log(std::string call);

    std::atomic<std::int64_t> accountId_;
    mutable std::mutex mutex_;
    std::vector<std::string> calls_;
    std::vector<MIME::OutgoingMessage> sent_;
    std::vector<MIME::OutgoingMessage> drafts_;
};

}  // namespace corvane::testing
