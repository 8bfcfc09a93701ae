#pragma once

#include "CoreModel/EnumRawValues.h"
#include "Queue/MailAction.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace corvane {

// One decoded row of the offline queue: the row's columns plus what its JSON payload holds.
struct QueuedAction {
    // Kept inside the payload, not in a column. Only sends are ever left failed.
    enum class State { pending, running, failed };

    std::int64_t id = 0;
    std::int64_t accountId = 0;
    // Absent for actions that concern no stored message (queued sends, drafts, unsubscribe mail).
    std::optional<std::int64_t> messageId;
    MailAction action;
    State state = State::pending;
    std::int64_t attempts = 0;
    // The entry must not start before this time.
    std::optional<std::chrono::system_clock::time_point> notBefore;
    // Short code of the last failure.
    std::optional<std::string> lastError;
    std::chrono::system_clock::time_point createdAt;
    // A send that has been claimed before: it may have reached the server even when that attempt
    // was not counted (an authentication failure takes it back, the user's retry resets the count).
    bool sendAttempted = false;
    // A send that a provider builds as a server draft before sending it: that draft's id, recorded
    // before the send request, so a later try can ask the server what became of it.
    std::optional<std::string> remoteDraftId;

    friend bool operator==(const QueuedAction&, const QueuedAction&) = default;

    // The count after one more attempt. The stored count is read back from the file: one below 0
    // counts from 0, and one at the top of the range stays there, past every retry limit, rather
    // than overflowing into a count that never runs out.
    static constexpr std::int64_t attemptsAfterOneMore(std::int64_t attempts) noexcept
    {
        if (attempts < 0) {
            return 1;
        }
        return attempts == std::numeric_limits<std::int64_t>::max() ? attempts : attempts + 1;
    }
};

template <>
struct EnumRawValues<QueuedAction::State> {
    static constexpr std::string_view typeName = "QueuedAction.State";
    static constexpr bool listsAllCases = true;
    static constexpr std::array<std::pair<QueuedAction::State, std::string_view>, 3> cases{{
        {QueuedAction::State::pending, "pending"},
        {QueuedAction::State::running, "running"},
        {QueuedAction::State::failed, "failed"},
    }};
};

}  // namespace corvane
