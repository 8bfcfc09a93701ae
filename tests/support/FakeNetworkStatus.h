#pragma once

#include "Sync/NetworkStatusSource.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

namespace corvane::testing {

// A network whose state the test sets. Every stream opens with the current state and then gets
// each value the test sets, repeats included, as the system source passes them on.
// Safe from any thread; streams may outlive it.
class FakeNetworkStatus final : public NetworkStatusSource {
public:
    explicit FakeNetworkStatus(bool online = true);

    NetworkStatusStream updates() const override;

    void setOnline(bool online);
    bool isOnline() const;
    // The streams not ended yet, so a test can see that its consumer let go.
    std::size_t activeStreams() const;

private:
    struct State {
        std::mutex mutex;
        bool online;
        std::uint64_t nextId = 1;
        std::map<std::uint64_t, NetworkStatusStream::Continuation> streams;
    };

    std::shared_ptr<State> state_;
};

}  // namespace corvane::testing
