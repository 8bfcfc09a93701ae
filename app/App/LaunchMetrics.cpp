/*
 * Measures the time from launch until the message list first shows its rows and, when the command
 * line asks for it, writes the result to a file and ends the program. The static calls go to one
 * shared instance whose construction fixes the launch time, so start() has to run before
 * inboxShown() for the span to cover start-up. The first recordInboxShown() that finds the switch
 * takes the elapsed time and arms a timer, which later runs report().
 */
#include "App/LaunchMetrics.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <cstdio>
#include <utility>

namespace corvane {

namespace {

LaunchMetrics& shared()
{
    static LaunchMetrics metrics(LaunchMetrics::Environment::system());
    return metrics;
}

}  // namespace

LaunchMetrics::Environment LaunchMetrics::Environment::system()
{
    return Environment{
        .clock = std::make_shared<SystemClock>(),
        .arguments = [] { return QCoreApplication::instance() ? QCoreApplication::arguments() : QStringList(); },
        .footprintMB = [] { return LaunchMetrics::footprintMB(); },
        .exit = [](int status) { QCoreApplication::exit(status); },
    };
}

// Relies on environment_ being declared before launchTime_, since the second initialiser reads the
// clock out of the first.
LaunchMetrics::LaunchMetrics(Environment environment)
    : environment_(std::move(environment))
    , launchTime_(environment_.clock->now())
{
}

Clock::TimePoint LaunchMetrics::start()
{
    return shared().launchTime();
}

void LaunchMetrics::inboxShown(int rows)
{
    shared().recordInboxShown(rows);
}

void LaunchMetrics::recordInboxShown(int rows)
{
    if (reported_) {
        return;
    }
    for (const QString& argument : environment_.arguments()) {
        if (!argument.startsWith(switchPrefix)) {
            continue;
        }
        // Set only once the switch is found, and before scheduling, so a later call cannot replace
        // the pending timer.
        reported_ = true;
        // Taken now rather than in report(), so the report delay does not count towards the launch
        // time.
        const double elapsed = std::chrono::duration<double>(environment_.clock->now() - launchTime_).count();
        const QString path = argument.mid(switchPrefix.size());
        reportTimer_ = std::make_unique<ClockTimer>(environment_.clock);
        reportTimer_->start(Clock::after(environment_.clock->now(), std::chrono::duration<double>(reportDelay).count()),
            [this, path, elapsed, rows] { report(path, elapsed, rows); });
        return;
    }
}

void LaunchMetrics::report(const QString& path, double elapsedSeconds, int rows)
{
    // A path that cannot be written loses the report; the measured run still ends normally.
    QSaveFile file(path);
    // QSaveFile replaces the target only on commit(), so a reader never finds a half-written
    // report.
    if (!path.isEmpty() && file.open(QIODevice::WriteOnly)) {
        file.write(reportLine(elapsedSeconds, rows, environment_.footprintMB()));
        file.commit();
    }
    environment_.exit(0);
}

QByteArray LaunchMetrics::reportLine(double elapsedSeconds, int rows, double footprintMB)
{
    char line[128];
    // For 0.4204 s, 37 rows and 181.6 MB the line reads "inbox_ms=420 rows=37 footprint_mb=182".
    // snprintf returns the untruncated length, or a negative value on error, hence the clamp to
    // 0..127 below.
    const int length = std::snprintf(
        line, sizeof line, "inbox_ms=%.0f rows=%d footprint_mb=%.0f\n", elapsedSeconds * 1000, rows, footprintMB);
    return QByteArray(line, std::clamp(length, 0, static_cast<int>(sizeof line) - 1));
}

std::optional<double> LaunchMetrics::proportionalSetMB(const QByteArray& smapsRollup)
{
    for (const QByteArray& line : smapsRollup.split('\n')) {
        if (!line.startsWith("Pss:")) {
            continue;
        }
        // "Pss:    2048 kB" becomes the fields "2048" and "kB", giving 2.0. value() yields an
        // empty array for a missing field, so a cut-off line ends in nullopt.
        const QList<QByteArray> fields = line.mid(4).simplified().split(' ');
        bool ok = false;
        const qulonglong kibibytes = fields.value(0).toULongLong(&ok);
        if (!ok || fields.value(1) != "kB") {
            return std::nullopt;
        }
        return static_cast<double>(kibibytes) / 1024.0;
    }
    return std::nullopt;
}

double LaunchMetrics::footprintMB()
{
    // The proportional set size counts shared pages by their share, the nearest Linux has to a
    // process's own footprint. It covers this process only: the web engine's renderer, GPU and
    // utility processes are not counted.
    QFile file(QStringLiteral("/proc/self/smaps_rollup"));
    if (!file.open(QIODevice::ReadOnly)) {
        return 0;
    }
    return proportionalSetMB(file.readAll()).value_or(0);
}

}  // namespace corvane
