// The program's keychain self-test against a private gnome-keyring (and without any secret
// service), and its account-setup snapshots on Qt's off-screen platform: the lines, files and exit
// statuses a script that checks a build relies on.
#include "ChildProcess.h"
#include "KeyringSession.h"
#include "TemporaryDirectory.h"
#include "TestPaths.h"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace corvane::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Includes the line break, since it is compared with the whole output and the whole report and not
// with a single line.
const std::string okLine = "OK keychain write-read-delete bundle=app.corvane.Corvane\n";

// A file that cannot be opened reads as an empty string, so a missing report shows up as a failed
// comparison and not as an exception.
std::string contentOf(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream content;
    content << file.rdbuf();
    return content.str();
}

// An empty prefix matches each line, which one test below uses to count all of standard error.
std::vector<std::string> linesStartingWith(const std::string& text, const std::string& prefix)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        if (line.starts_with(prefix)) {
            lines.push_back(line);
        }
    }
    return lines;
}

// One keyring session is shared by the whole suite, while each test gets its own folder, home and
// run counter. An item left in the keyring by one test would thus be there for the next, but files
// would not.
class DiagnosticModes : public ::testing::Test {
protected:
    static void SetUpTestSuite() { keyring_ = new KeyringSession(); }
    static void TearDownTestSuite()
    {
        delete keyring_;
        keyring_ = nullptr;
    }

    struct Run {
        // Compared with 0 or 1 directly: an optional without a value equals neither, so a run
        // without an exit status fails the check.
        std::optional<int> status;
        std::string output;
        std::string errors;
    };

    // The program with `arguments`, its standard output and error kept apart, in a home of its own.
    Run corvane(const std::vector<std::string>& arguments, ChildProcess::Environment environment = {})
    {
        // The counter is raised here and reused for the output file, so the two files of a run
        // share a number and a second run in the same test does not overwrite them.
        const fs::path errors = folder_.path() / ("errors-" + std::to_string(++runs_));
        const fs::path output = folder_.path() / ("output-" + std::to_string(runs_));
        // The shell only redirects standard error and then replaces itself with the program
        // through exec, so the status waited for is the program's own. The word "sh" after the
        // script fills $0; the binary and the arguments appended below become "$@".
        std::vector<std::string> command{
            "/bin/sh", "-c", R"(exec "$@" 2>"$CORVANE_TEST_ERRORS")", "sh", buildPath(CORVANE_BINARY)};
        command.insert(command.end(), arguments.begin(), arguments.end());
        // The path goes in through the environment and not into the script text, so it needs no
        // quoting beyond that in the script.
        environment.emplace_back("CORVANE_TEST_ERRORS", errors.string());
        // HOME and the three XDG folders all lie under the test's own folder, which keeps the
        // user's data and settings out of the run.
        environment.emplace_back("HOME", home_.string());
        environment.emplace_back("XDG_DATA_HOME", (home_ / "data").string());
        environment.emplace_back("XDG_CONFIG_HOME", (home_ / "config").string());
        environment.emplace_back("XDG_CACHE_HOME", (home_ / "cache").string());
        Run run;
        {
            // The inner block ends the process object's life before its output files are read.
            ChildProcess process(command, output, environment);
            run.status = process.wait(60s);
        }
        run.output = contentOf(output);
        run.errors = contentOf(errors);
        return run;
    }

    static std::string selfTestItem()
    {
        // Looks the item up by the two attributes of the self-test; an empty result means that the
        // run left nothing behind.
        return secretTool("lookup service app.corvane.Corvane account corvane-self-test");
    }

    TemporaryDirectory folder_;
    // Built from folder_, so it has to be declared after it.
    fs::path home_ = folder_.path() / "home";
    int runs_ = 0;

private:
    static KeyringSession* keyring_;
};

KeyringSession* DiagnosticModes::keyring_ = nullptr;

TEST_F(DiagnosticModes, KeychainRoundTripPrintsAndWritesItsLine)
{
    const fs::path report = folder_.path() / "keychain.txt";
    // A report that was overwritten without being cut to length would keep the tail of this longer
    // line and fail the comparison below. The temporary stream is closed at the end of the
    // statement, before the program starts.
    std::ofstream(report) << "an older report that is longer than the new one\n";
    const Run run = corvane({"--self-test-keychain=" + report.string()});
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.output, okLine);
    EXPECT_EQ(contentOf(report), okLine);
    EXPECT_EQ(selfTestItem(), "");
}

TEST_F(DiagnosticModes, KeychainWithoutAPathOnlyPrints)
{
    // An option with an equals sign but no path behaves like the bare option: the line is printed
    // and no error is raised about a report.
    for (const std::string& argument : {"--self-test-keychain", "--self-test-keychain="}) {
        SCOPED_TRACE(argument);
        const Run run = corvane({argument});
        EXPECT_EQ(run.status, 0) << run.errors;
        EXPECT_EQ(run.output, okLine);
        EXPECT_EQ(run.errors, "");
    }
}

TEST_F(DiagnosticModes, KeychainWithoutASecretServiceFails)
{
    const fs::path report = folder_.path() / "keychain.txt";
    // The bus address points to a socket that does not exist in the test's folder, so no secret
    // service can be reached even though the suite's keyring is running.
    const Run run = corvane({"--self-test-keychain=" + report.string()},
        {{"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (folder_.path() / "no-bus").string()}});
    EXPECT_EQ(run.status, 1);
    // The error text in the middle is left open; only the start and the end of the line are fixed.
    // The report must hold the same line as the output, so a failure is recorded there too.
    EXPECT_TRUE(run.output.starts_with("FAIL keychain error=")) << run.output;
    EXPECT_TRUE(run.output.ends_with(" bundle=app.corvane.Corvane\n")) << run.output;
    EXPECT_EQ(contentOf(report), run.output);
    // Standard error says what is missing, in the user's language.
    EXPECT_NE(run.errors.find("the Secret Service"), std::string::npos) << run.errors;
    const Run swedish = corvane({"--self-test-keychain"},
        {{"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (folder_.path() / "no-bus").string()}, {"LC_ALL", "sv_SE.UTF-8"},
            {"LANGUAGE", "sv"}});
    EXPECT_EQ(swedish.status, 1);
    EXPECT_NE(swedish.errors.find("Ingen nyckelring svarar"), std::string::npos) << swedish.errors;
}

TEST_F(DiagnosticModes, KeychainReportThatCannotBeWrittenFailsTheRun)
{
    // The folder "missing" is not created, so the report cannot be opened.
    const fs::path report = folder_.path() / "missing" / "keychain.txt";
    const Run run = corvane({"--self-test-keychain=" + report.string()});
    EXPECT_EQ(run.status, 1);
    // The test itself passed, and says so.
    EXPECT_EQ(run.output, okLine);
    // With the empty prefix this is all of standard error: one line, which has to name the path.
    const auto lines = linesStartingWith(run.errors, "");
    ASSERT_EQ(lines.size(), 1u) << run.errors;
    EXPECT_NE(lines.front().find(report.string()), std::string::npos) << lines.front();
    // The keychain report does not make its parent folder, unlike the snapshots further down.
    EXPECT_FALSE(fs::exists(report.parent_path()));
}

TEST_F(DiagnosticModes, LaunchMeasurementOnAnEmptyDatabaseReportsNoRowsAndEnds)
{
    const fs::path report = folder_.path() / "launch.txt";
    // The home is new for this test, which is why the database is empty. The platform is set to
    // offscreen so that no display is needed, and Qt WebEngine runs without its sandbox.
    const Run run = corvane({"--perf-launch=" + report.string()},
        {{"QT_QPA_PLATFORM", "offscreen"}, {"QTWEBENGINE_DISABLE_SANDBOX", "1"}});
    ASSERT_EQ(run.status, 0) << run.errors;
    const std::string line = contentOf(report);
    EXPECT_TRUE(line.starts_with("inbox_ms=")) << line;
    // The blanks on both sides make sure that the number is exactly 0 and that another field
    // follows it.
    EXPECT_NE(line.find(" rows=0 "), std::string::npos) << line;
}

TEST_F(DiagnosticModes, OnlyTheFirstModeRuns)
{
    const fs::path report = folder_.path() / "keychain.txt";
    const fs::path snapshots = folder_.path() / "snapshots";
    fs::create_directory(snapshots);
    // The snapshot option is given first, yet the keychain test is the one that runs. Which mode
    // comes first is therefore not decided by the order of the arguments.
    const Run run
        = corvane({"--snapshot-account-setup=" + snapshots.string(), "--self-test-keychain=" + report.string()});
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(contentOf(report), okLine);
    // is_empty() throws on a missing path, which is why the folder was created before the run.
    EXPECT_TRUE(fs::is_empty(snapshots));
}

TEST_F(DiagnosticModes, SnapshotsDrawTenViewsInBothLanguages)
{
    const fs::path snapshots = folder_.path() / "snapshots";
    fs::create_directory(snapshots);
    // With a trailing separator, as a script may well pass it.
    const Run run = corvane({"--snapshot-account-setup=" + snapshots.string() + "/"});
    ASSERT_EQ(run.status, 0) << run.errors;
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(snapshots)) {
        names.push_back(entry.path().filename().string());
    }
    // A directory is listed in no particular order, so the names are sorted before the comparison.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names,
        (std::vector<std::string>{"address-icloud-en.png", "address-icloud-sv.png", "address-other-en.png",
            "address-other-sv.png", "form-fields-en.png", "form-fields-sv.png", "guide-gmail-en.png",
            "guide-gmail-sv.png", "guide-icloud-en.png", "guide-icloud-sv.png"}));
    // Five views in two languages make the ten files above; here each pair is loaded and compared.
    for (const std::string& stem : {"address-icloud", "address-other", "guide-icloud", "guide-gmail", "form-fields"}) {
        SCOPED_TRACE(stem);
        QImage english;
        QImage swedish;
        ASSERT_TRUE(english.load(QString::fromStdString((snapshots / (stem + "-en.png")).string()), "PNG"));
        ASSERT_TRUE(swedish.load(QString::fromStdString((snapshots / (stem + "-sv.png")).string()), "PNG"));
        // The width is fixed, while the height depends on the view and is only checked to be more
        // than a sliver.
        EXPECT_EQ(english.width(), 520);
        EXPECT_EQ(swedish.width(), 520);
        EXPECT_GT(english.height(), 40);
        // The same view in the other language's texts.
        EXPECT_NE(english, swedish);
        // The light palette: the corner is the window background, not a dark one.
        EXPECT_GT(english.pixelColor(0, 0).lightness(), 200);
    }
}

TEST_F(DiagnosticModes, SnapshotsMakeAMissingFolderAndFailOnlyWhereNoneCanBeMade)
{
    // Neither "missing" nor "snapshots" exists, so both levels have to be created.
    const fs::path snapshots = folder_.path() / "missing" / "snapshots";
    const Run run = corvane({"--snapshot-account-setup=" + snapshots.string()});
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_TRUE(fs::exists(snapshots / "address-icloud-en.png"));

    // Under a file, no folder can be made.
    const fs::path file = folder_.path() / "a-file";
    std::ofstream(file) << "not a folder";
    const Run refused = corvane({"--snapshot-account-setup=" + (file / "snapshots").string()});
    EXPECT_EQ(refused.status, 1);
    // Only lines with the program's own prefix are counted, so other output on standard error does
    // not matter. There must be a single line, about the first image, and not one for each of the
    // ten.
    const auto lines = linesStartingWith(refused.errors, "corvane: ");
    ASSERT_EQ(lines.size(), 1u) << refused.errors;
    EXPECT_NE(lines.front().find((file / "snapshots" / "address-icloud-en.png").string()), std::string::npos)
        << lines.front();

    // An empty folder would put the files in the file system's root.
    const Run empty = corvane({"--snapshot-account-setup="});
    // An empty folder name joined with "/" and a file name would give a path such as
    // "/address-icloud-en.png". The run must refuse it with one message, and the last check looks
    // for that very file.
    EXPECT_EQ(empty.status, 1);
    EXPECT_EQ(linesStartingWith(empty.errors, "corvane: ").size(), 1u) << empty.errors;
    EXPECT_FALSE(fs::exists("/address-icloud-en.png"));
}

}  // namespace
}  // namespace corvane::testing
