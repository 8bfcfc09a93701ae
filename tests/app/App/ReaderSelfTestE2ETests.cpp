// "corvane --reader-selftest" as CI runs it: the program itself on a private Xvfb display, its
// fixtures (this tree's own and one the sanitiser refuses), and a loopback probe that logs every
// request the web view lets through.
#include "ChildProcess.h"
#include "LargeNewsletter.h"
#include "TemporaryDirectory.h"
#include "TestPaths.h"
#include "XvfbDisplay.h"

#include <QColor>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace corvane::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The program under test, from this build.
const std::string program = buildPath(CORVANE_BINARY);
// The order matters: rows and marks are both expected fixture by fixture, with the modes in this
// order inside each.
const std::vector<std::string> modes{"blocked", "allowed", "raw"};
// Each of these seven gives one image per mode blocked and allowed and per appearance light and
// dark, so 28 files, besides the two banner images.
const std::set<std::string> snapshotted{"12-tracking-pixels", "13-remote-images", "14-phishing-links",
    "21-dark-mode-aware", "22-styled-newsletter", "23-plain-html", "canary"};

// A file that cannot be opened gives an empty string and no error, so a missing file shows up
// later, as a report without rows or a log without requests.
std::string readFile(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream content;
    content << file.rdbuf();
    return content.str();
}

// Runs the self-test once for the whole program: it takes about a minute.
class ReaderSelfTestRun : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Stored before start() is called: a failed ASSERT inside start() leaves only that
        // function, and the tests then still find an object to read, with empty results.
        run_ = new Run();
        run_->start();
    }
    static void TearDownTestSuite()
    {
        delete run_;
        run_ = nullptr;
    }

    // What one run leaves behind. The tests read it and do not start the program again. The order
    // of the first members is binding: fixtures and output are built from folder, which must be
    // initialised before them.
    struct Run {
        TemporaryDirectory folder;
        fs::path fixtures = folder.path() / "fixtures";
        fs::path output = folder.path() / "out";
        std::optional<int> status;
        std::string probe;
        QJsonArray rows;
        // The probe's log, split at its mark requests: "fixture/mode" to the paths asked for then.
        std::map<std::string, std::vector<std::string>> requests;
        // Kept besides the map because a map forgets the order of its keys and does not show a
        // mark that came twice.
        std::vector<std::string> marks;
        std::vector<std::string> fixtureNames;

        // Prepares the fixtures, starts the display and the probe, runs the program to its end,
        // and then turns its report and the probe's log into the members above. The probe must be
        // up before the program starts, as its address is passed in the environment.
        void start()
        {
            // The fixtures are copied so that the oversized one can be added without touching the
            // source tree.
            fs::create_directories(fixtures);
            for (const auto& entry : fs::directory_iterator(sourcePath("tests/fixtures/reader-selftest"))) {
                if (entry.path().extension() == ".html") {
                    fs::copy_file(entry.path(), fixtures / entry.path().filename());
                }
            }
            // Past what the sanitiser takes. (That a 3 MB newsletter is shown whole is the view
            // tests' business: they wait longer than the harness's 8 s load time-out.)
            std::ofstream(fixtures / "42-oversized.html") << largeNewsletter(3'100'000);
            // Listed only after the oversized file is written, so that it is among the expected
            // names.
            for (const auto& entry : fs::directory_iterator(fixtures)) {
                fixtureNames.push_back(entry.path().stem().string());
            }
            // A directory iterator gives no defined order, whereas the report is in name order.
            // The canary is no file in this folder and is expected after all the others, hence
            // added after sorting.
            std::sort(fixtureNames.begin(), fixtureNames.end());
            fixtureNames.push_back("canary");

            // Declared before the child processes, so it is destroyed after them and the display
            // outlives the programs that use it.
            const XvfbDisplay display;
            const fs::path log = folder.path() / "probe.log";
            ChildProcess probeServer(
                {"/usr/bin/python3", sourcePath("tests/fixtures/reader-probe/probe.py"), "--log", log.string()},
                folder.path() / "probe.out");
            // The number the probe prints is its port. Only after this wait may the optional be
            // dereferenced on the next line.
            probeServer.waitUntil([&] { return probeServer.numberLine().has_value(); }, "the probe");
            probe = "http://127.0.0.1:" + *probeServer.numberLine();

            // HOME and the runtime directory point into the temporary folder, which keeps the
            // user's own settings and sockets out of the run.
            ChildProcess::Environment environment{{"DISPLAY", display.name()}, {"QT_QPA_PLATFORM", "xcb"},
                {"CORVANE_READER_FIXTURES", fixtures.string()}, {"CORVANE_READER_PROBE", probe},
                {"HOME", folder.path().string()}, {"XDG_RUNTIME_DIR", folder.path().string()}};
            // Chromium's sandbox does not work for root, which is the usual user in a container.
            if (geteuid() == 0) {
                environment.emplace_back("QTWEBENGINE_DISABLE_SANDBOX", "1");
            }
            ChildProcess corvane(
                {program, "--reader-selftest=" + output.string()}, folder.path() / "corvane.log", environment);
            status = corvane.wait(360s);
            ASSERT_EQ(status, 0) << corvane.log();

            // Broken or missing JSON becomes an empty array here; the count of rows in the first
            // test then fails.
            rows = QJsonDocument::fromJson(QByteArray::fromStdString(readFile(output / "results.json"))).array();
            std::string current;
            std::istringstream lines(readFile(log));
            for (std::string line; std::getline(lines, line);) {
                // The path is what follows the first space. In a line without a space, find gives
                // npos, and adding 1 wraps round to 0, so the whole line is kept.
                const std::string path = line.substr(line.find(' ') + 1);
                if (path.starts_with("/mark/")) {
                    // "/mark/" is six characters long, so "/mark/canary/raw" becomes "canary/raw".
                    // Every later request is booked on that load until the next mark.
                    current = path.substr(6);
                    marks.push_back(current);
                } else {
                    // A request before the first mark lands under an empty name. That name does
                    // not end with "/allowed", so the probe test reports it.
                    requests[current].push_back(path);
                }
            }
        }
    };

    static QJsonObject row(std::size_t index) { return run_->rows.at(static_cast<qsizetype>(index)).toObject(); }
    // An absent key or a value that is not a string reads as empty text.
    static std::string text(const QJsonObject& object, const char* key)
    {
        return object.value(QLatin1String(key)).toString().toStdString();
    }

    static Run* run_;
};

ReaderSelfTestRun::Run* ReaderSelfTestRun::run_ = nullptr;

// Rows are expected as fixtures times modes. Index 4, for example, is fixture 4 / 3 = 1 and mode 4
// % 3 = 1, so the second fixture in mode "allowed".
TEST_F(ReaderSelfTestRun, EveryFixtureLoadsInEveryModeAndNoScriptRuns)
{
    ASSERT_EQ(run_->status, 0);
    ASSERT_EQ(static_cast<std::size_t>(run_->rows.size()), run_->fixtureNames.size() * modes.size());
    for (std::size_t index = 0; index < static_cast<std::size_t>(run_->rows.size()); ++index) {
        const QJsonObject current = row(index);
        const std::string fixture = run_->fixtureNames[index / modes.size()];
        const std::string mode = modes[index % modes.size()];
        SCOPED_TRACE(fixture + " " + mode);
        EXPECT_EQ(text(current, "fixture"), fixture);
        EXPECT_EQ(text(current, "mode"), mode);
        // The default of true makes a row without this key fail, instead of passing as if no
        // script had run.
        EXPECT_FALSE(current.value(QStringLiteral("javaScriptRan")).toBool(true));
        // Only the sanitiser has a size limit, and raw mode goes round it, so the oversized page
        // is refused in the other two modes alone.
        const bool refused = fixture == "42-oversized" && mode != "raw";
        // Its raw load, 3 MB as written, may outlast the harness's time-out on a busy machine.
        if (fixture != "42-oversized" || refused) {
            EXPECT_EQ(current.value(QStringLiteral("loaded")).toBool(), !refused);
        }
        EXPECT_EQ(text(current, "sanitizeError"), refused ? "tooLarge" : "");
        // Counters only for a sanitised load that succeeded.
        EXPECT_EQ(current.contains(QStringLiteral("trackers")), mode != "raw" && !refused);
        EXPECT_EQ(current.contains(QStringLiteral("colorMode")), mode != "raw" && !refused);
    }
    // Row 0 is the first fixture by name in mode "blocked". A new fixture that sorts before it
    // would move this check to another page.
    EXPECT_EQ(row(0).value(QStringLiteral("trackers")).toInt(), 3);
}

// The probe's log is the evidence from outside the program: whatever reached the network stands
// there, whatever the report claims.
TEST_F(ReaderSelfTestRun, TheProbeSeesOnlyMarksUnlessRemoteImagesAreAllowed)
{
    std::vector<std::string> expectedMarks;
    for (const std::string& fixture : run_->fixtureNames) {
        for (const std::string& mode : modes) {
            expectedMarks.push_back(fixture + "/" + mode);
        }
    }
    // One last mark follows the final load, so requests that arrive late are not booked on the
    // canary's raw load.
    expectedMarks.push_back("end/blocked");
    EXPECT_EQ(run_->marks, expectedMarks);

    // The map has an entry only where something was requested. Any load not ending in "/allowed"
    // that appears here therefore fails, and the comparison prints its paths.
    for (const auto& [load, paths] : run_->requests) {
        SCOPED_TRACE(load);
        if (!load.ends_with("/allowed")) {
            EXPECT_EQ(paths, std::vector<std::string>{});
        }
        for (const std::string& path : paths) {
            // Remote images only: never a tracker, a script, a style sheet, a font, media, a frame
            // or a form, and nothing from the canary.
            EXPECT_TRUE(path.starts_with("/images/")) << path;
        }
    }
    // Looking up a load without requests creates an empty list, so the checks below fail in the
    // normal way. It comes after the loop, which must not see such added entries.
    const std::vector<std::string>& tracking = run_->requests["12-tracking-pixels/allowed"];
    EXPECT_NE(std::find(tracking.begin(), tracking.end(), "/images/logo.png"), tracking.end());
    EXPECT_GE(run_->requests["13-remote-images/allowed"].size(), 3U);
}

// Every recorded address is one that the policy refused. The view's own document must not be among
// them, since the first load of each page would then count as refused.
TEST_F(ReaderSelfTestRun, RefusedNavigationsAreRecordedAndTheInitialLoadIsNot)
{
    for (std::size_t index = 0; index < static_cast<std::size_t>(run_->rows.size()); ++index) {
        const QJsonObject current = row(index);
        const QJsonArray refused = current.value(QStringLiteral("blockedNavigations")).toArray();
        for (const QJsonValue& entry : refused) {
            EXPECT_FALSE(entry.toString().startsWith(QStringLiteral("corvane-message:"))) << text(current, "fixture");
        }
        if (text(current, "fixture") == "31-scripts-and-forms" && text(current, "mode") == "raw") {
            // In raw mode the markup reaches the view unsanitised, so the frame's attempt to reach
            // the probe has to be stopped, and recorded, by the view.
            EXPECT_TRUE(refused.contains(QJsonValue(QString::fromStdString(run_->probe + "/navigation/frame"))))
                << QJsonDocument(refused).toJson().toStdString();
        }
    }
}

TEST_F(ReaderSelfTestRun, SnapshotsShowTheChosenFixturesWithTheirInlineImage)
{
    std::set<std::string> written;
    for (const auto& entry : fs::directory_iterator(run_->output)) {
        if (entry.path().extension() == ".png") {
            written.insert(entry.path().filename().string());
        }
    }
    std::set<std::string> expected{"banners-en.png", "banners-sv.png"};
    for (const std::string& fixture : snapshotted) {
        for (const char* mode : {"blocked", "allowed"}) {
            for (const char* appearance : {"light", "dark"}) {
                expected.insert(fixture + "-" + mode + "-" + appearance + ".png");
            }
        }
    }
    // Sets are compared, so a missing image and an unexpected one both fail. Raw loads are not in
    // the expected names.
    EXPECT_EQ(written, expected);

    // The inline part "cid:logo@mail" is a red pixel, drawn 48 points wide at the top left.
    const QImage plain(QString::fromStdString((run_->output / "23-plain-html-blocked-light.png").string()));
    ASSERT_FALSE(plain.isNull());
    // The point (30, 30) of a 760 by 900 layout is scaled to the real size of the image. At 1520
    // pixels wide, x becomes 60, which still lies inside the red square.
    EXPECT_EQ(plain.pixelColor(plain.width() * 30 / 760, plain.height() * 30 / 900), QColor(Qt::red));
    for (const char* language : {"en", "sv"}) {
        const QImage banners(
            QString::fromStdString((run_->output / ("banners-" + std::string(language) + ".png")).string()));
        EXPECT_EQ(banners.width(), 640 * banners.devicePixelRatio()) << language;
    }
    // Identical files would mean that the language had no effect on the banners.
    EXPECT_NE(readFile(run_->output / "banners-en.png"), readFile(run_->output / "banners-sv.png"));
}

TEST(ReaderSelfTestSwitch, AMissingVariableEndsWithStatusTwoAndCreatesNothing)
{
    TemporaryDirectory folder;
    const fs::path output = folder.path() / "out";
    // Each round sets one of the two variables, so the other is the missing one and both are
    // covered.
    for (const char* given : {"CORVANE_READER_FIXTURES", "CORVANE_READER_PROBE"}) {
        SCOPED_TRACE(given);
        ChildProcess corvane({program, "--reader-selftest=" + output.string()}, folder.path() / "corvane.log",
            {{"QT_QPA_PLATFORM", "offscreen"}, {given, folder.path().string()}, {"HOME", folder.path().string()}});
        EXPECT_EQ(corvane.wait(60s), 2);
        // The variables must be checked before the output folder is made, or a failed start would
        // leave an empty one behind.
        EXPECT_FALSE(fs::exists(output));
    }
}

TEST(ReaderSelfTestSwitch, AnOutputThatCannotBeWrittenEndsWithStatusOne)
{
    TemporaryDirectory folder;
    const fs::path fixtures = folder.path() / "fixtures";
    fs::create_directory(fixtures);
    // A folder cannot be made under a plain file.
    std::ofstream(folder.path() / "file") << "x";
    const fs::path output = folder.path() / "file" / "out";
    const XvfbDisplay display;
    // No probe is started here. The address only fills the variable, so that the run gets as far
    // as writing its output.
    ChildProcess::Environment environment{{"DISPLAY", display.name()}, {"QT_QPA_PLATFORM", "xcb"},
        {"CORVANE_READER_FIXTURES", fixtures.string()}, {"CORVANE_READER_PROBE", "http://127.0.0.1:9"},
        {"HOME", folder.path().string()}, {"XDG_RUNTIME_DIR", folder.path().string()}};
    if (geteuid() == 0) {
        environment.emplace_back("QTWEBENGINE_DISABLE_SANDBOX", "1");
    }
    ChildProcess corvane({program, "--reader-selftest=" + output.string()}, folder.path() / "corvane.log", environment);
    EXPECT_EQ(corvane.wait(120s), 1) << corvane.log();
    // The message is in Swedish and names the path exactly as it was given, which tells this
    // failure from others with the same status.
    EXPECT_NE(corvane.log().find("corvane: kunde inte skriva " + output.string()), std::string::npos) << corvane.log();
}

// The reader's load beside a plain view's, in alternating rounds; a file it cannot use ends the run.
TEST(ReaderTimingSwitch, TimesBothViewsInEachRoundAndRefusesWhatItCannotLoad)
{
    TemporaryDirectory folder;
    const fs::path page = folder.path() / "page.html";
    std::ofstream(page) << "<html><body><p>Hej</p></body></html>";
    const XvfbDisplay display;
    ChildProcess::Environment environment{{"DISPLAY", display.name()}, {"QT_QPA_PLATFORM", "xcb"},
        {"HOME", folder.path().string()}, {"XDG_RUNTIME_DIR", folder.path().string()}};
    if (geteuid() == 0) {
        environment.emplace_back("QTWEBENGINE_DISABLE_SANDBOX", "1");
    }
    // Two runs are asked for explicitly, so the log has a known number of rounds.
    ChildProcess timing({program, "--reader-timing=" + page.string(), "--reader-timing-runs=2"},
        folder.path() / "timing.log", environment);
    ASSERT_EQ(timing.wait(120s), 0) << timing.log();
    const std::string log = timing.log();
    for (const char* line : {"round 1: reader_ms=", "round 2: reader_ms=", "median: reader_ms="}) {
        EXPECT_NE(log.find(line), std::string::npos) << log;
    }
    // A third round would show that the given number of runs was ignored.
    EXPECT_EQ(log.find("round 3"), std::string::npos) << log;

    // The file was never written. Status 1 alone could have other causes, so the message is
    // checked too.
    ChildProcess missing({program, "--reader-timing=" + (folder.path() / "none.html").string()},
        folder.path() / "missing.log", environment);
    EXPECT_EQ(missing.wait(60s), 1);
    EXPECT_NE(missing.log().find("reader-timing: the file cannot be read"), std::string::npos) << missing.log();
}

}  // namespace
}  // namespace corvane::testing
