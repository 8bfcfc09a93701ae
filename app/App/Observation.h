#pragma once

#include "App/ClockTimer.h"
#include "Platform/Clock.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>

namespace corvane {

// The part of a live database read that does not depend on its value type (see LiveQuery): its
// phase, the change signal, and what happens when a read fails. A failed read is logged and shown
// as the failed phase, never as an empty value; it is tried again after the next commit that
// touches what it read (the database's observation does that) and, failing that, after
// retryDelay on the clock.
//
// Lives on the GUI thread.
class Observation : public QObject {
    Q_OBJECT

public:
    enum class Phase {
        // No read has finished yet.
        loading,
        // The last read delivered the current value.
        ready,
        // The last read failed; the value, if any, is the one before it.
        failed,
    };

    static constexpr std::chrono::seconds retryDelay{30};

    Phase phase() const noexcept { return phase_; }
    // The failing read's error while failed, for diagnosis; empty otherwise.
    const QString& failure() const noexcept { return failure_; }

signals:
    // A read delivered a value (also one equal to the last), or failed: read phase() and the value.
    void changed();

protected:
    // `subject` names the read in log lines (Swedish, as every log text).
    Observation(std::shared_ptr<const Clock> clock, std::string subject);

    // A new generation for a new run of the read; deliveries of older runs are dropped.
    std::uint64_t nextGeneration() noexcept { return ++generation_; }
    bool isCurrent(std::uint64_t generation) const noexcept { return generation == generation_; }
    void delivered();
    void failedWith(QString detail);
    // Called on the database's observation thread.
    void logFailure(std::exception_ptr error) const;
    // The error's description, for failure(); any thread.
    static QString describe(std::exception_ptr error);
    // Ends the running read and starts it again.
    virtual void restart() = 0;

private:
    const std::string subject_;
    Phase phase_ = Phase::loading;
    QString failure_;
    std::uint64_t generation_ = 0;
    ClockTimer retryTimer_;
};

}  // namespace corvane
