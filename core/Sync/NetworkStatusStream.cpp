/*
 * Carries bools from a producer thread to one consumer through a queue in a shared Channel, which
 * stays alive while either end holds it. The two ends close it differently: finish() lets waiting
 * values be taken first, while terminate() drops them and runs the handler that releases the
 * producer. Both wake a consumer blocked in next().
 */
#include "Sync/NetworkStatusStream.h"

#include <condition_variable>
#include <deque>
#include <mutex>

namespace corvane {

struct NetworkStatusStream::Channel {
    std::mutex mutex;
    // The _any variant is needed for the wait in next() that a stop token can interrupt.
    std::condition_variable_any arrived;
    std::deque<bool> values;
    // Set by the producer, as terminated is by the consumer. Both are guarded by mutex and are not
    // cleared again.
    bool finished = false;
    bool terminated = false;
    std::function<void()> onTermination;
};

NetworkStatusStream::Continuation::Continuation(std::shared_ptr<Channel> channel)
    : channel_(std::move(channel))
{
}

void NetworkStatusStream::Continuation::yield(bool online) const
{
    {
        std::lock_guard lock(channel_->mutex);
        if (channel_->finished || channel_->terminated) {
            return;
        }
        channel_->values.push_back(online);
    }
    channel_->arrived.notify_all();
}

void NetworkStatusStream::Continuation::finish() const
{
    {
        std::lock_guard lock(channel_->mutex);
        channel_->finished = true;
    }
    channel_->arrived.notify_all();
}

std::pair<NetworkStatusStream, NetworkStatusStream::Continuation> NetworkStatusStream::make()
{
    auto channel = std::make_shared<Channel>();
    return {NetworkStatusStream(channel), Continuation(channel)};
}

NetworkStatusStream::NetworkStatusStream(std::shared_ptr<Channel> channel)
    : channel_(std::move(channel))
{
}

NetworkStatusStream& NetworkStatusStream::operator=(NetworkStatusStream&& other) noexcept
{
    if (this != &other) {
        // The stream held until now ends first, so its producer is released before the channel is
        // replaced.
        terminate();
        channel_ = std::move(other.channel_);
    }
    return *this;
}

NetworkStatusStream::~NetworkStatusStream()
{
    terminate();
}

void NetworkStatusStream::onTermination(std::function<void()> handler)
{
    // A moved-from stream has no channel and counts as already ended.
    if (!channel_) {
        if (handler) {
            handler();
        }
        return;
    }
    {
        std::lock_guard lock(channel_->mutex);
        if (!channel_->terminated) {
            channel_->onTermination = std::move(handler);
            return;
        }
    }
    if (handler) {
        handler();
    }
}

std::optional<bool> NetworkStatusStream::next(std::stop_token stop)
{
    if (!channel_) {
        return std::nullopt;
    }
    {
        std::unique_lock lock(channel_->mutex);
        channel_->arrived.wait(
            lock, stop, [&] { return !channel_->values.empty() || channel_->finished || channel_->terminated; });
        // Waiting values come before the finished flag, so after yield(true) and finish() the
        // consumer gets true and then nothing; a requested stop comes before both.
        if (!stop.stop_requested() && !channel_->values.empty()) {
            const bool value = channel_->values.front();
            channel_->values.pop_front();
            return value;
        }
        if (!stop.stop_requested()) {
            return std::nullopt;
        }
    }
    // A cancelled consumer ends the stream, as releasing it would.
    terminate();
    return std::nullopt;
}

void NetworkStatusStream::terminate()
{
    if (!channel_) {
        return;
    }
    std::function<void()> handler;
    {
        std::lock_guard lock(channel_->mutex);
        // Makes the handler run once even though a cancelled next() and later the destructor both
        // come here.
        if (channel_->terminated) {
            return;
        }
        channel_->terminated = true;
        channel_->values.clear();
        handler = std::move(channel_->onTermination);
    }
    channel_->arrived.notify_all();
    // Outside the lock: the handler joins the producer, which may be yielding at this moment.
    if (handler) {
        handler();
    }
}

}  // namespace corvane
