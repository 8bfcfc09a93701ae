/*
 * Checks the launch report: once the first inbox list is recorded, one line with elapsed
 * milliseconds, row count and memory goes to the file named on the command line, and the process
 * is asked to exit with 0. The fixture supplies a manual clock, an argument list, a footprint and
 * an exit handler that notes the status. A test fills these in, calls make(), records a list and
 * uses pass() to let the delayed report fall due. The memory parser is tested apart from the
 * fixture, on fixed text and on the running process.
 */
#include "App/LaunchMetrics.h"
#include "ManualClock.h"
#include "QtEventLoop.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>

namespace corvane::testing {
namespace {

using namespace std::chrono_literals;

class LaunchMetricsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ensureApplication(); }

    // The lambdas read the fixture's members when they are called, so a test may still change the
    // arguments or the footprint after this. The returned object must not outlive the fixture.
    std::unique_ptr<LaunchMetrics> make()
    {
        return std::make_unique<LaunchMetrics>(LaunchMetrics::Environment{
            .clock = clock,
            .arguments = [this] { return arguments; },
            .footprintMB = [this] { return footprint; },
            .exit = [this](int status) { exitStatus = status; },
        });
    }

    QString path(const QString& name) const { return directory.filePath(name); }

    static std::optional<QByteArray> contents(const QString& file)
    {
        QFile reading(file);
        if (!reading.open(QIODevice::ReadOnly)) {
            return std::nullopt;
        }
        return reading.readAll();
    }

    // Moves the clock on and runs what that made due on the GUI thread.
    void pass(std::chrono::milliseconds time)
    {
        clock->advance(time);
        // Returns as soon as an exit is noted; where none is due, the wait ends after 200 ms of
        // real time.
        processEventsUntil([this] { return exitStatus.has_value(); }, 200ms);
    }

    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    QStringList arguments{QStringLiteral("/usr/bin/corvane")};
    double footprint = 37.6;
    std::optional<int> exitStatus;
    QTemporaryDir directory;
};

TEST_F(LaunchMetricsTest, ReportsTheFirstListTwoSecondsLaterAndExitsWithZero)
{
    arguments << QStringLiteral("-platform") << QStringLiteral("offscreen")
              << QStringLiteral("--perf-launch=") + path(QStringLiteral("launch.txt"));
    const auto metrics = make();

    // 850.4 ms on the clock come out as inbox_ms=850, and the footprint of 37.6 as 38.
    clock->advance(850400us);
    metrics->recordInboxShown(42);
    EXPECT_TRUE(metrics->reported());
    // Later lists change nothing.
    clock->advance(500ms);
    metrics->recordInboxShown(7);

    // 500 ms have already gone by since the list, so this makes 1999 ms, one short of the two
    // seconds.
    pass(1499ms);
    EXPECT_FALSE(exitStatus);
    EXPECT_FALSE(contents(path(QStringLiteral("launch.txt"))));

    pass(1ms);
    EXPECT_EQ(exitStatus, 0);
    EXPECT_EQ(contents(path(QStringLiteral("launch.txt"))), QByteArray("inbox_ms=850 rows=42 footprint_mb=38\n"));
}

TEST_F(LaunchMetricsTest, OnlyTheFirstSwitchCountsAndAFileThereIsReplaced)
{
    QFile existing(path(QStringLiteral("first.txt")));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("an older, longer report\nwith two lines\n");
    existing.close();
    // Plus binds tighter than the stream operator, so each switch and its path form one argument.
    arguments << QStringLiteral("--perf-launch=") + path(QStringLiteral("first.txt"))
              << QStringLiteral("--perf-launch=") + path(QStringLiteral("second.txt"));
    footprint = 0;
    const auto metrics = make();

    clock->advance(1234ms);
    metrics->recordInboxShown(500);
    pass(LaunchMetrics::reportDelay);

    EXPECT_EQ(exitStatus, 0);
    EXPECT_EQ(contents(path(QStringLiteral("first.txt"))), QByteArray("inbox_ms=1234 rows=500 footprint_mb=0\n"));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("second.txt"))));
}

TEST_F(LaunchMetricsTest, WithoutTheSwitchNothingHappensAndALaterCallLooksAgain)
{
    // "--perf-launch" without "=" is not the switch.
    arguments << QStringLiteral("--perf-launch") << path(QStringLiteral("launch.txt"));
    const auto metrics = make();

    metrics->recordInboxShown(3);
    pass(10s);
    EXPECT_FALSE(metrics->reported());
    EXPECT_FALSE(exitStatus);
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("launch.txt"))));

    // The arguments are looked up again at the next list. The 10 s passed above are the launch
    // time that is reported, while the delay before writing is not counted in it.
    arguments << QStringLiteral("--perf-launch=") + path(QStringLiteral("launch.txt"));
    metrics->recordInboxShown(4);
    pass(LaunchMetrics::reportDelay);
    EXPECT_EQ(exitStatus, 0);
    EXPECT_EQ(contents(path(QStringLiteral("launch.txt"))), QByteArray("inbox_ms=10000 rows=4 footprint_mb=38\n"));
}

TEST_F(LaunchMetricsTest, AnUnwritablePathLosesTheReportButStillExitsWithZero)
{
    // The targets include a file in a directory that does not exist and a path that is itself a
    // directory.
    for (const QString& target : {path(QStringLiteral("missing/launch.txt")), QString(), directory.path()}) {
        SCOPED_TRACE(target.toStdString());
        arguments = QStringList{QStringLiteral("corvane"), QStringLiteral("--perf-launch=") + target};
        // Without the reset, the status from the previous round would end pass() at once and
        // satisfy the check below.
        exitStatus.reset();
        const auto metrics = make();
        metrics->recordInboxShown(1);
        pass(LaunchMetrics::reportDelay);
        EXPECT_EQ(exitStatus, 0);
    }
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("missing"))));
}

TEST(LaunchFootprintTest, ReadsTheProportionalSetSize)
{
    const QByteArray rollup = "55d0c0a00000-7ffd1a3f3000 ---p 00000000 00:00 0    [rollup]\n"
                              "Rss:              153600 kB\n"
                              "Pss:              131584 kB\n"
                              "Pss_Anon:          90000 kB\n";
    // 131584 kB / 1024 = 128.5 MB. Neither the Rss line before it (150 MB) nor the Pss_Anon line
    // after it may be taken instead.
    EXPECT_EQ(LaunchMetrics::proportionalSetMB(rollup), 128.5);
    EXPECT_FALSE(LaunchMetrics::proportionalSetMB("Rss: 1024 kB\n"));
    EXPECT_FALSE(LaunchMetrics::proportionalSetMB("Pss: many kB\n"));
    // This process, for real: more than nothing, and not absurd.
    EXPECT_GT(LaunchMetrics::footprintMB(), 1);
    EXPECT_LT(LaunchMetrics::footprintMB(), 4096);
}

}  // namespace
}  // namespace corvane::testing
