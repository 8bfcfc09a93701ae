#pragma once

#include "App/ClockTimer.h"
#include "App/Notice.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <optional>

namespace corvane {

class AppContext;

// The short success or failure banner of the main window: one notice at a time, which clears
// itself after a few seconds on the model's clock.
//
// GUI thread only.
class Notices : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::seconds noticeLifetime{5};

    explicit Notices(const AppContext& context, QObject* parent = nullptr);

    const std::optional<Notice>& notice() const noexcept { return notice_; }
    // Signals only when the notice differs from the one showing.
    void setNotice(std::optional<Notice> notice);
    // Shows a notice (text already localised), replacing the one showing; it clears itself after
    // noticeLifetime unless a newer one replaced it.
    void show(const QString& text, Notice::Style style);
    // Stops the timer; the notice showing stays.
    void shutdown();

signals:
    void noticeChanged();

private:
    const AppContext& context_;
    std::optional<Notice> notice_;
    ClockTimer timer_;
};

}  // namespace corvane
