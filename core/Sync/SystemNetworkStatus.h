#pragma once

#include "Sync/NetworkStatusSource.h"

namespace corvane {

// The machine's network state from its routing tables: usable while a default route exists.
// Holds nothing; every stream has a route monitor of its own, stopped when the stream ends.
class SystemNetworkStatus final : public NetworkStatusSource {
public:
    // When the routes cannot be followed (no rtnetlink, or it breaks later), the stream gives
    // true and ends: a broken monitor must not hold all mail back.
    NetworkStatusStream updates() const override;
};

}  // namespace corvane
