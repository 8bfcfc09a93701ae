#pragma once

#include "App/StoreWork.h"
#include "Automation/FollowUp.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <cstdint>

namespace corvane {

class AppContext;
class AutomationActions;
class Notices;
class WakeLoop;

// What the follow-up banner does with a reminder: mark it done, remove it, or be reminded again
// after some days. Each raises automationRevision once its write has run; the store calls run on
// this object's worker.
//
// GUI thread only.
class FollowUps : public QObject {
    Q_OBJECT

public:
    FollowUps(AppContext& context, AutomationActions& automation, Notices& notices, WakeLoop& wakeLoop,
        QObject* parent = nullptr);
    ~FollowUps() override;

    // Silent.
    void dismissFollowUp(const FollowUp::Reminder& reminder);
    void cancelFollowUp(const FollowUp::Reminder& reminder);
    // Waiting again, due `days` × 86,400 s from now. The notice names the new day only once the
    // write has succeeded, and otherwise says it failed; the wake loop restarts to measure the new
    // due time.
    void remindAgain(const FollowUp::Reminder& reminder, int days);
    void shutdown();

    // The day as the notice shows it: the date alone, short, in the local zone.
    static QString reminderDayText(std::chrono::system_clock::time_point time);

private:
    // Runs the change, then raises the revision whatever came of it.
    template <class Change>
    void change(const char* failure, Change write);

    AppContext& context_;
    AutomationActions& automation_;
    Notices& notices_;
    WakeLoop& wakeLoop_;
    // Declared last: joined before the fields above go.
    StoreWork work_;
};

}  // namespace corvane
