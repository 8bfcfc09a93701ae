#pragma once

#include "Automation/ScheduledSend.h"

#include <QToolButton>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace corvane {

class Clock;
class ComposeSession;

// The compose footer's send-later menu: a few ready-made send times and a custom time in the
// date and time picker. Its header (and the picker's note) say whether the sender's server or
// this computer holds the message until then, read each time it opens. Choosing a time sends
// through the window's ordinary send path with that time. Off while sending. GUI thread.
class SendLaterMenu : public QToolButton {
    Q_OBJECT

public:
    using TimePoint = std::chrono::system_clock::time_point;

    struct Services {
        // How an account's scheduled sends are held.
        std::function<ScheduledSend::Mode(std::int64_t accountId)> mode;
        // Sends at that time; true when queued.
        std::function<bool(TimePoint)> schedule;
        std::shared_ptr<const Clock> clock;
    };

    SendLaterMenu(ComposeSession& session, Services services, QWidget* parent = nullptr);

    // The custom time sheet, opening on the first ready-made time.
    void showPicker();

private:
    void rebuild();
    ScheduledSend::Mode mode() const;

    ComposeSession& session_;
    Services services_;
};

}  // namespace corvane
