#pragma once

#include <stdexcept>

namespace corvane {

// A snooze refused before anything was written: its wake time is not after now. It carries no
// user text.
class SnoozeError : public std::runtime_error {
public:
    enum class Case { timeInPast };

    static SnoozeError timeInPast() { return SnoozeError(Case::timeInPast); }

    Case kind() const noexcept { return kind_; }

private:
    explicit SnoozeError(Case kind)
        : std::runtime_error("SnoozeError.timeInPast")
        , kind_(kind)
    {
    }

    Case kind_;
};

}  // namespace corvane
