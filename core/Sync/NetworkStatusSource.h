#pragma once

#include "Sync/NetworkStatusStream.h"

namespace corvane {

// Where the sync coordinator learns whether the network is usable. Behind this interface so the
// coordinator runs on any source, a fixed one included.
class NetworkStatusSource {
public:
    virtual ~NetworkStatusSource() = default;

    // Starts following the network for one consumer: the stream's first value is the current
    // state, then one value per change seen. A value that repeats the previous one is passed on;
    // the consumer ignores it. Never fails, and every call has a monitor of its own, which lives
    // until the stream ends.
    virtual NetworkStatusStream updates() const = 0;
};

}  // namespace corvane
