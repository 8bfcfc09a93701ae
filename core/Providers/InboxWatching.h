#pragma once

#include "Providers/AccountSyncEngine.h"
#include "Providers/SyncResult.h"

#include <stop_token>

namespace corvane {

// An engine that can keep a push connection open on the inbox. The coordinator looks for this
// interface on an engine at run time (dynamic_cast) and starts an inbox watcher only when it finds it.
class InboxWatching : public AccountSyncEngine {
public:
    // Blocks while the push session lasts, applying changes as they arrive. Returns normally when the
    // session ends, also when the connection drops after the push has started or when `stop` is
    // requested; throws only when the push cannot be set up.
    virtual void watchInbox(std::stop_token stop) = 0;
    // A one-off incremental sync of the inbox alone, the fallback after a failed watch.
    virtual SyncResult syncInbox(std::stop_token stop) = 0;
};

}  // namespace corvane
