// The template picker's matching and highlight, and the undo banner's seconds left.
#include "App/Compose/TemplateChoice.h"
#include "App/Compose/UndoCountdown.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using namespace std::chrono_literals;

// The subject comes last here, unlike in the struct, so that most rows can leave it out.
TemplateText text(const char* name, const char* body, const char* subject = "")
{
    return TemplateText{.id = std::nullopt, .name = name, .subject = subject, .body = body, .createdAt = {}};
}

QStringList names(const std::vector<TemplateText>& templates)
{
    QStringList result;
    for (const TemplateText& entry : templates) {
        result << entry.name;
    }
    return result;
}

TEST(TemplateChoiceTest, SearchTrimsBlanksIgnoresCaseAndLooksInNameThenBodyNotSubject)
{
    TemplateChoice choice;
    choice.setTemplates({text("Offert", "Tack för din förfrågan", "Om offerten"),
        text("Möte", "Kan vi ses på torsdag?\nHälsningar", "Mötesförslag"), text("Semester", "Jag är ledig")});
    // One choice serves all the rows, each query replacing the one before. "  OFFERT\t" is cut to
    // "OFFERT" and matches without regard to case, and a no-break space is trimmed as well.
    // Matches come back in the order the templates were set.
    const struct {
        QString query;
        QStringList expected;
    } cases[] = {
        {"", {"Offert", "Möte", "Semester"}},
        {"  OFFERT\t", {"Offert"}},
        {"\u00a0möte ", {"Möte"}},
        {"torsdag", {"Möte"}},
        {"ledig", {"Semester"}},
        // Only in a subject.
        {"förslag", {}},
        {"e", {"Offert", "Möte", "Semester"}},
        // A line break is not a blank: it stays in the search text.
        {"\nmöte", {}},
    };
    for (const auto& entry : cases) {
        choice.setQuery(entry.query);
        EXPECT_EQ(names(choice.matches()), entry.expected) << entry.query.toStdString();
    }
}

TEST(TemplateChoiceTest, HighlightWrapsAndGoesBackToTheFirstRowOnTyping)
{
    TemplateChoice choice;
    // With no templates there is no row to move to, and chosen() is empty.
    EXPECT_FALSE(choice.move(1));
    EXPECT_FALSE(choice.chosen());
    choice.setTemplates({text("A", "a"), text("B", "b"), text("C", "c")});
    // From row 0 of three, one step up wraps to row 2, which is "C"; one step down from there
    // wraps to row 0.
    EXPECT_TRUE(choice.move(-1));
    EXPECT_EQ(choice.chosen()->name, "C");
    EXPECT_TRUE(choice.move(1));
    EXPECT_EQ(choice.chosen()->name, "A");
    EXPECT_TRUE(choice.move(1));
    EXPECT_EQ(choice.highlighted(), 1);
    // The highlight was on row 1, which the single match for "c" does not have, so a new query
    // must put it back to 0.
    choice.setQuery("c");
    EXPECT_EQ(choice.highlighted(), 0);
    // Moving in a list of one row still succeeds and lands on the same row.
    EXPECT_TRUE(choice.move(1));
    EXPECT_EQ(choice.chosen()->name, "C");
    choice.setQuery("x");
    EXPECT_FALSE(choice.move(1));
    EXPECT_FALSE(choice.chosen());
    // Each line break becomes one space, the last one too, so the result ends in a blank.
    EXPECT_EQ(TemplateChoice::oneLine("Hej\nvi ses\n"), "Hej vi ses ");
}

TEST(UndoCountdownTest, SecondsLeftRoundUpAndStopAtZero)
{
    // A fixed point in time keeps the result independent of the real clock.
    const auto deadline = std::chrono::system_clock::time_point(100s);
    const struct {
        std::chrono::milliseconds left;
        int shown;
    } cases[] = {{9200ms, 10}, {9000ms, 9}, {300ms, 1}, {1ms, 1}, {0ms, 0}, {-400ms, 0}, {-5000ms, 0}};
    for (const auto& entry : cases) {
        // The current time is passed in as the deadline less the time left, so a negative value
        // means the deadline has passed. 9200 ms shows 10 and 9000 ms shows 9, and 1 ms still
        // shows 1, so zero appears only when time is up.
        EXPECT_EQ(undoSecondsLeft(deadline, deadline - entry.left), entry.shown) << entry.left.count();
    }
}

}  // namespace
}  // namespace corvane
