#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <set>
#include <stop_token>
#include <thread>

namespace corvane {

// Admits one holder at a time, strictly in the order the acquirers arrived (a ticket lock), so
// the operations of one account run on its connection in call order. A release hands the lock
// straight to the oldest waiter; an acquirer that arrives during the hand-over queues behind it.
//
// Not re-entrant: an acquire by the thread that holds the lock would wait for itself forever,
// so it throws std::logic_error instead. Any thread may acquire; the holder releases.
class ConnectionLock {
public:
    ConnectionLock() = default;
    ConnectionLock(const ConnectionLock&) = delete;
    ConnectionLock& operator=(const ConnectionLock&) = delete;

    // Blocks until the caller holds the lock. A stop requested while waiting gives up the place
    // in line (the lock passes over it) and throws CancellationError.
    void acquire(std::stop_token stop = {});
    void release() noexcept;

    // Acquirers waiting now, the holder not counted.
    std::size_t waiting() const;

private:
    // Under mutex_: the next ticket in line that has not given up its place gets the lock.
    void advance();

    mutable std::mutex mutex_;
    std::condition_variable_any turn_;
    std::uint64_t nextTicket_ = 0;
    // The ticket that holds, or may take, the lock; equal to nextTicket_ when it is free.
    std::uint64_t serving_ = 0;
    // Tickets whose waiters stopped before their turn.
    std::set<std::uint64_t> abandoned_;
    std::optional<std::thread::id> holder_;
};

// Holds the lock for its scope.
class ConnectionLockGuard {
public:
    ConnectionLockGuard(ConnectionLock& lock, std::stop_token stop)
        : lock_(lock)
    {
        lock_.acquire(std::move(stop));
    }
    ~ConnectionLockGuard() { lock_.release(); }
    ConnectionLockGuard(const ConnectionLockGuard&) = delete;
    ConnectionLockGuard& operator=(const ConnectionLockGuard&) = delete;

private:
    ConnectionLock& lock_;
};

}  // namespace corvane
