/*
 * Feeds a folder of hostile HTML files to the sanitiser and holds each to the expectation on its
 * own first line. loadFixtures turns the files into Fixture values, and the test sanitises each
 * one with remote images blocked and then allowed. A fixture that names a failure must be refused
 * with that kind. The others must give output in which outputSafetyProblems finds nothing, and
 * must keep their visible phrases. A second pass over that output then checks that sanitising is
 * stable.
 */
#include "OutputSafety.h"
#include "TestPaths.h"

#include "HTML/HTMLDocument.h"
#include "Privacy/HTMLSanitizer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace corvane {
namespace {

// One small file per attack class. Its first line says what must survive
// ("<!-- visible: A | B -->") or how the sanitiser must refuse it ("<!-- failure: tooDeep -->");
// "<!-- repeat: N -->" on the second line repeats the rest of the file N times, so limits are
// tested without large files.
struct Fixture {
    std::string name;
    std::string html;
    std::vector<std::string> visible;
    // The failure kind as toString spells it, or empty when the sanitiser must accept the file.
    std::string failure;
};

// Gives the value of a directive line, or an empty string when the line is not that directive. For
// "<!-- repeat: 50 -->" the prefix has 13 characters and the ending 4, which leaves the 2
// characters "50".
std::string directive(const std::string& line, const std::string& key)
{
    const std::string prefix = "<!-- " + key + ": ";
    if (!line.starts_with(prefix) || !line.ends_with(" -->")) {
        return {};
    }
    return line.substr(prefix.size(), line.size() - prefix.size() - 4);
}

std::vector<Fixture> loadFixtures()
{
    std::vector<Fixture> fixtures;
    for (const auto& entry : std::filesystem::directory_iterator(testing::sourcePath("tests/fixtures/hostile-html"))) {
        std::ifstream file(entry.path(), std::ios::binary);
        std::stringstream content;
        content << file.rdbuf();
        std::string text = content.str();
        Fixture fixture{entry.path().filename().string(), {}, {}, {}};
        // Without a newline, first is the whole file and the erase below leaves text empty.
        const std::string first = text.substr(0, text.find('\n'));
        text.erase(0, first.size() + 1);
        fixture.failure = directive(first, "failure");
        const std::string visible = directive(first, "visible");
        // Splits at " | ": for "A | B" the first round takes "A" and moves start to 4, the second
        // takes "B" and sets start to the size, which ends the loop.
        for (std::size_t start = 0; start < visible.size();) {
            const std::size_t bar = visible.find(" | ", start);
            fixture.visible.push_back(
                visible.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
            start = bar == std::string::npos ? visible.size() : bar + 3;
        }
        const std::string count = directive(text.substr(0, text.find('\n')), "repeat");
        if (!count.empty()) {
            // The directive line goes before the copying, so that the copies hold only the
            // content.
            text.erase(0, text.find('\n') + 1);
            std::string repeated;
            for (int index = 0; index < std::stoi(count); ++index) {
                repeated += text;
            }
            text = std::move(repeated);
        }
        fixture.html = std::move(text);
        fixtures.push_back(std::move(fixture));
    }
    return fixtures;
}

TEST(HostileCorpusTests, NothingRunsOrLoadsAndTheVisibleTextSurvives)
{
    const std::vector<Fixture> fixtures = loadFixtures();
    // Without this floor an emptied folder would pass with nothing checked.
    ASSERT_GE(fixtures.size(), 15u);
    for (const Fixture& fixture : fixtures) {
        ASSERT_TRUE(!fixture.visible.empty() || !fixture.failure.empty()) << fixture.name << " has no expectation";
        for (const bool allowRemote : {false, true}) {
            SCOPED_TRACE(fixture.name + (allowRemote ? " with remote content" : ""));
            if (!fixture.failure.empty()) {
                try {
                    HTMLSanitizer::sanitize(fixture.html, allowRemote);
                    ADD_FAILURE() << "accepted";
                } catch (const HTMLSanitizer::Failure& failure) {
                    EXPECT_EQ(toString(failure.kind()), fixture.failure);
                }
                continue;
            }
            const SanitizedHTML result = HTMLSanitizer::sanitize(fixture.html, allowRemote);
            EXPECT_EQ(outputSafetyProblems(result.html, allowRemote), std::vector<std::string>());
            const auto reparsed = HTMLDocument::parse(result.html);
            ASSERT_TRUE(reparsed && reparsed->body());
            const std::string text = reparsed->body()->normalizedText();
            for (const std::string& visible : fixture.visible) {
                EXPECT_NE(text.find(visible), std::string::npos) << "lost \"" << visible << "\" from: " << text;
            }

            // Sanitising the output again changes nothing but the refusal markers, which only the
            // first pass can know to be ours.
            const SanitizedHTML again = HTMLSanitizer::sanitize(result.html, allowRemote);
            std::string firstBody(outputBody(result.html));
            // The marker is 20 characters long with its leading space, which is the length erased
            // below.
            for (std::size_t at = firstBody.find(" data-cv-blocked=\"1\""); at != std::string::npos;
                 at = firstBody.find(" data-cv-blocked=\"1\"")) {
                firstBody.erase(at, 20);
            }
            // Bodies alone are compared. With remote images allowed, the second pass must repeat
            // the first exactly.
            EXPECT_EQ(outputBody(again.html), allowRemote ? outputBody(result.html) : std::string_view(firstBody));
        }
    }
}

}  // namespace
}  // namespace corvane
