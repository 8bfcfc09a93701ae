#pragma once

#include <stdexcept>

namespace corvane {

// A scheduled send that cannot be queued or changed. It carries no user text.
class ScheduledSendError : public std::runtime_error {
public:
    enum class Case {
        // The requested time is not after the current time (for a new send: after the end of
        // its undo window).
        timeInPast,
        // The queued send can no longer be changed.
        alreadySent,
    };

    static ScheduledSendError timeInPast();
    static ScheduledSendError alreadySent();

    Case kind() const noexcept { return kind_; }

    friend bool operator==(const ScheduledSendError& lhs, const ScheduledSendError& rhs) noexcept
    {
        return lhs.kind_ == rhs.kind_;
    }

private:
    explicit ScheduledSendError(Case kind);

    Case kind_;
};

}  // namespace corvane
