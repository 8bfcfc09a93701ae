#include "Providers/IMAP/ConnectionLock.h"

#include "Platform/CancellationError.h"

#include <stdexcept>

namespace corvane {

void ConnectionLock::acquire(std::stop_token stop)
{
    std::unique_lock lock(mutex_);
    if (holder_ == std::this_thread::get_id()) {
        throw std::logic_error("ConnectionLock is not re-entrant");
    }
    const std::uint64_t ticket = nextTicket_++;
    if (!turn_.wait(lock, stop, [&] { return serving_ == ticket; })) {
        // The turn may have come together with the stop: pass it on rather than keep it.
        if (serving_ == ticket) {
            advance();
        } else {
            abandoned_.insert(ticket);
        }
        throw CancellationError();
    }
    holder_ = std::this_thread::get_id();
}

void ConnectionLock::release() noexcept
{
    std::lock_guard lock(mutex_);
    holder_.reset();
    advance();
}

void ConnectionLock::advance()
{
    ++serving_;
    while (abandoned_.erase(serving_) > 0) {
        ++serving_;
    }
    turn_.notify_all();
}

std::size_t ConnectionLock::waiting() const
{
    std::lock_guard lock(mutex_);
    const std::uint64_t behindServing = nextTicket_ - serving_ - abandoned_.size();
    // The ticket being served waits too until its thread wakes and takes the lock.
    return static_cast<std::size_t>(holder_ ? behindServing - 1 : behindServing);
}

}  // namespace corvane
