/*
 * Keeps one online flag and a map of open streams in a shared State. updates() sends a new stream
 * the current flag and registers it in one locked step, setOnline passes later values to the
 * registered streams, and a stream's termination handler takes it out of the map again.
 */
#include "FakeNetworkStatus.h"

#include <utility>

namespace corvane::testing {

FakeNetworkStatus::FakeNetworkStatus(bool online)
    : state_(std::make_shared<State>())
{
    state_->online = online;
}

NetworkStatusStream FakeNetworkStatus::updates() const
{
    auto made = NetworkStatusStream::make();
    NetworkStatusStream stream = std::move(made.first);
    std::uint64_t id = 0;
    {
        // Yielding never blocks, so it may happen under the lock; that keeps the first value
        // ahead of any value set meanwhile.
        std::lock_guard lock(state_->mutex);
        id = state_->nextId++;
        made.second.yield(state_->online);
        state_->streams.emplace(id, made.second);
    }
    // Holds the state weakly, so a stream that ends after the source is gone finds nothing to lock
    // and does nothing. The id names the entry to erase; ids count up from 1 and are not reused.
    stream.onTermination([weak = std::weak_ptr<State>(state_), id] {
        if (const auto state = weak.lock()) {
            std::lock_guard lock(state->mutex);
            state->streams.erase(id);
        }
    });
    return stream;
}

void FakeNetworkStatus::setOnline(bool online)
{
    std::lock_guard lock(state_->mutex);
    state_->online = online;
    // Yielding under the lock gives all streams the same order of values when several threads call
    // setOnline.
    for (const auto& [id, continuation] : state_->streams) {
        continuation.yield(online);
    }
}

bool FakeNetworkStatus::isOnline() const
{
    std::lock_guard lock(state_->mutex);
    return state_->online;
}

std::size_t FakeNetworkStatus::activeStreams() const
{
    std::lock_guard lock(state_->mutex);
    return state_->streams.size();
}

}  // namespace corvane::testing
