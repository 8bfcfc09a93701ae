#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::FollowUp {

// The delays the compose menu offers, in days.
inline constexpr std::array<int, 6> dayChoices{1, 2, 3, 5, 7, 14};

// Stored as "waiting", "due", "replied", "dismissed"; any other stored text reads as waiting.
enum class State { waiting, due, replied, dismissed };

std::string_view rawValue(State state);
State stateFromRawValue(std::string_view raw);

struct Reminder {
    std::int64_t id = 0;
    std::int64_t accountId = 0;
    // The Message-ID of the sent message, angle brackets included.
    std::string messageIdHeader;
    std::string subject;
    std::chrono::system_clock::time_point sentAt;
    std::chrono::system_clock::time_point dueAt;
    State state = State::waiting;

    friend bool operator==(const Reminder&, const Reminder&) = default;
};

// One check: the reminders turned due and those found answered, in the order examined.
struct Run {
    std::vector<std::int64_t> surfaced;
    std::vector<std::int64_t> replied;

    bool changedAnything() const { return !surfaced.empty() || !replied.empty(); }

    friend bool operator==(const Run&, const Run&) = default;
};

}  // namespace corvane::FollowUp

namespace corvane {

// A reminder moved to a delay that is not greater than zero. It carries no user text.
class FollowUpError : public std::runtime_error {
public:
    enum class Case { invalidDays };

    static FollowUpError invalidDays() { return FollowUpError(Case::invalidDays); }

    Case kind() const noexcept { return kind_; }

private:
    explicit FollowUpError(Case kind)
        : std::runtime_error("FollowUpError.invalidDays")
        , kind_(kind)
    {
    }

    Case kind_;
};

}  // namespace corvane
