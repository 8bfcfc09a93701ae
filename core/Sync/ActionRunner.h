#pragma once

#include "Sync/DrainResult.h"
#include "Sync/Queue/QueuedAction.h"

#include <chrono>
#include <cstdint>
#include <stop_token>

namespace corvane {

class AccountSyncEngine;
class MailStore;

// Carries an account's queued actions to its server. Holds no state; the coordinator makes sure
// no two drains of one account overlap. Everything here blocks on the engine and the store: call
// it on a worker thread.
class ActionRunner {
public:
    // Seconds to wait before the attempt after `attempt` counted failures: 5 s tripled per
    // attempt, at most an hour.
    static double backoff(std::int64_t attempt);
    // Carries out one action through the engine with the bookkeeping that belongs to it; throws
    // the engine's or the store's error, or MailServerError mailboxMissing when the message or
    // mailbox it names is gone. `stop` goes to the engine, which then gives up promptly.
    static void perform(
        const QueuedAction& action, const MailStore& store, AccountSyncEngine& engine, std::stop_token stop = {});
    // Performs the account's due rows in queue order until one fails transiently or for
    // authentication, the local database turns out full or damaged, or `stop` is requested
    // (checked before each claim and passed to every engine call; an action it cut short goes
    // back to pending at once). `now` decides which rows are due. Never throws a std::exception.
    static DrainResult drain(const MailStore& store, std::int64_t accountId, AccountSyncEngine& engine,
        std::chrono::system_clock::time_point now, std::stop_token stop = {});
};

}  // namespace corvane
