#pragma once

#include "App/StoreWork.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <cstdint>
#include <exception>
#include <vector>

namespace corvane {

class AppContext;
class ListSelection;
class Notices;
class WakeLoop;

// Snoozing messages from the lists and the reader, local to this device: snooze() hides them until
// a time, moving the selection past them and telling so in a notice; unsnooze() brings them back
// at once. Both restart the wake loop so a new earliest wake time counts at once. The store calls
// run on this object's worker.
//
// GUI thread only.
class Snoozing : public QObject {
    Q_OBJECT

public:
    Snoozing(AppContext& context, ListSelection& list, Notices& notices, WakeLoop& wakeLoop, QObject* parent = nullptr);
    ~Snoozing() override;

    // Nothing for no ids or while the store is not ready.
    void snooze(const std::vector<std::int64_t>& ids, std::chrono::system_clock::time_point until);
    // Silent; the wake loop restarts also when nothing could be written.
    void unsnooze(const std::vector<std::int64_t>& ids);
    void shutdown();

    // The failure notice's text: a wake time that is not in the future, or anything else.
    static QString failureText(std::exception_ptr error);
    // A wake time as the notice shows it: date and time, short, in the local zone.
    static QString wakeTimeText(std::chrono::system_clock::time_point time);

private:
    AppContext& context_;
    ListSelection& list_;
    Notices& notices_;
    WakeLoop& wakeLoop_;
    // Declared last: joined before the fields above go.
    StoreWork work_;
};

}  // namespace corvane
