#pragma once

#include "Sync/DrainResult.h"
#include "Queue/QueuedAction.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <stop_token>
#include <vector>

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
    // The one ordering rule of a queue, which the drain follows and the coordinator's wake-ups
    // must agree with. For an account's rows in queue order: from when the drain may perform each
    // one. A pending row may run once its start time has passed and every earlier row of its
    // message that is still to be performed may run; nothing for a row that is not pending or
    // that waits behind a running row of its message, since no clock tells when that one ends.
    // A failed send waits for the user and holds nothing back.
    static std::vector<std::optional<std::chrono::system_clock::time_point>> readyTimes(
        const std::vector<QueuedAction>& rows);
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
