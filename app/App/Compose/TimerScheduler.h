#pragma once

#include "Compose/ComposeServices.h"

#include <QObject>

#include <map>

class QTimer;

namespace corvane {

// The compose session's scheduler on the GUI thread's event loop.
class TimerScheduler final : public QObject, public ComposeScheduler {
    Q_OBJECT

public:
    explicit TimerScheduler(QObject* parent = nullptr);

    Token after(std::chrono::milliseconds delay, std::function<void()> call) override;
    void cancel(Token token) override;

private:
    std::map<Token, QTimer*> timers_;
    Token last_ = 0;
};

}  // namespace corvane
