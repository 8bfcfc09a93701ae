#pragma once

#include "App/StoreWork.h"
#include "App/ClockTimer.h"

#include <QObject>

#include <cstdint>

namespace corvane {

class AppContext;
class AutomationActions;

// The snooze and follow-up wake loop: a pass wakes the snoozes that are due (and wakes the
// coordinator once for each of their accounts, so the mark-unread actions go out), checks the
// follow-up reminders (raising automationRevision when one came due or was answered), then sleeps
// on the injected clock until the next snooze or reminder is due, between 1 and 60 s. The store
// calls run on the loop's worker.
//
// GUI thread only.
class WakeLoop : public QObject {
    Q_OBJECT

public:
    WakeLoop(AppContext& context, AutomationActions& automation, QObject* parent = nullptr);
    ~WakeLoop() override;

    // (Re)starts the loop with a pass at once; only the newest loop goes on. While the store is
    // not ready the loop ends at its first pass, until it is started again.
    void startSnoozeTimer();
    // Ends the loop; the pass under way finishes without effect.
    void shutdown();
    // Passes that have finished, for tests.
    std::int64_t passes() const noexcept { return passes_; }

signals:
    // A pass has finished and the loop sleeps (or has ended).
    void passFinished();

private:
    void pass(std::uint64_t generation);

    AppContext& context_;
    AutomationActions& automation_;
    std::uint64_t generation_ = 0;
    std::int64_t passes_ = 0;
    ClockTimer timer_;
    // Declared last: joined before the fields above go.
    StoreWork work_;
};

}  // namespace corvane
