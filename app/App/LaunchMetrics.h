#pragma once

#include "App/ClockTimer.h"
#include "Platform/Clock.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace corvane {

// The start-up measurement: run with "--perf-launch=PATH", the program writes, 2 seconds after
// the message list first showed its rows (rows=0 on an empty database), how long that took from launch, how many rows it showed
// and the process's memory footprint into PATH, and then quits with status 0. Without the switch
// nothing is measured or written.
//
// The program uses the process-wide instance through the static functions; tests make their own
// on a manual clock. Lives on the GUI thread: every member is called there, and the report runs
// there.
class LaunchMetrics {
public:
    // Where the measurement reads the time and the arguments, and how it ends the program.
    struct Environment {
        std::shared_ptr<const Clock> clock;
        // Read at each call, the program path first.
        std::function<QStringList()> arguments;
        // In mebibytes, measured when the report is written; 0 when it cannot be read.
        std::function<double()> footprintMB;
        std::function<void(int status)> exit;

        // The system clock, the application's arguments, /proc/self/smaps_rollup and
        // QCoreApplication::exit.
        static Environment system();
    };

    static constexpr std::chrono::seconds reportDelay{2};
    static constexpr QStringView switchPrefix = u"--perf-launch=";

    // The launch time is now.
    explicit LaunchMetrics(Environment environment);
    LaunchMetrics(const LaunchMetrics&) = delete;
    LaunchMetrics& operator=(const LaunchMetrics&) = delete;

    // The process-wide launch time, set at its first use: main() asks for it before anything else.
    static Clock::TimePoint start();
    // The message list showed its rows, none for an empty mailbox. With the switch among the
    // arguments, the first such call schedules the report; later calls do nothing.
    static void inboxShown(int rows);

    Clock::TimePoint launchTime() const noexcept { return launchTime_; }
    bool reported() const noexcept { return reported_; }
    // What inboxShown does, on this instance.
    void recordInboxShown(int rows);

    // The report's one line, UTF-8.
    static QByteArray reportLine(double elapsedSeconds, int rows, double footprintMB);
    // The proportional set size ("Pss:" in kB) of an smaps_rollup text, in mebibytes; nothing when
    // the text has no such line.
    static std::optional<double> proportionalSetMB(const QByteArray& smapsRollup);
    // This process's proportional set size, 0 when it cannot be read.
    static double footprintMB();

private:
    void report(const QString& path, double elapsedSeconds, int rows);

    Environment environment_;
    Clock::TimePoint launchTime_;
    bool reported_ = false;
    // Made when the report is scheduled, so the idle instance owns no thread.
    std::unique_ptr<ClockTimer> reportTimer_;
};

}  // namespace corvane
