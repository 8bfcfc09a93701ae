#include "Compose/AttachmentReminder.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace corvane {
namespace {

TEST(AttachmentReminder, FindsAttachmentWordsAsWholeWords)
{
    struct Case {
        std::string text;
        std::optional<std::string> word;
    };
    const std::vector<Case> cases{
        {"", std::nullopt},
        {"The report is Attached.", "Attached"},
        {"I'm reattaching nothing; see attachés", std::nullopt},
        {"attach", "attach"},
        {"two ATTACHMENTS", "ATTACHMENTS"},
        {"Please find enclosed", "enclosed"},
        {"Jag bifogade filen", "bifogade"},
        {"Bifogar rapporten", "Bifogar"},
        {"se bilagan", "bilagan"},
        {"bilagorna finns", "bilagorna"},
        {"bilag ensamt", std::nullopt},
        {"bilagorx", std::nullopt},
        // Digits and punctuation are not letters.
        {"attached2 the file", "attached"},
        {"(bilaga)", "bilaga"},
        {"ett_bilagt_dokument", "bilagt"},
        // A letter of another script before or after joins the word.
        {"бattached", std::nullopt},
        {"attachedβ", std::nullopt},
        // Decomposed: "e" and a combining accent after "attach" is no "attaches".
        {"attache\u0301s", std::nullopt},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.text);
        EXPECT_EQ(AttachmentReminder::matchedWord(each.text), each.word);
        EXPECT_EQ(AttachmentReminder::mentionsAttachment(each.text), each.word.has_value());
    }
}

TEST(AttachmentReminder, QuotedLinesAreNotLookedAt)
{
    EXPECT_FALSE(AttachmentReminder::mentionsAttachment("Tack!\n> bilagorna kommer\n \t> attached"));
    EXPECT_EQ(AttachmentReminder::matchedWord("Se nedan\n> bilaga\nJag bifogar den"), "bifogar");
    // A ">" inside a line does not make it quoted; empty lines stay lines.
    EXPECT_EQ(AttachmentReminder::matchedWord("a > b\n\nattached"), "attached");
    EXPECT_TRUE(AttachmentReminder::mentionsAttachment("x > attached"));
}

TEST(AttachmentReminder, ALongTextOfNearMissesIsReadToItsEnd)
{
    // The shape that makes a backtracking matcher stall: long letter runs that almost match. A
    // stall shows as the test's time-out.
    std::string text;
    for (int index = 0; index < 20000; ++index) {
        text += "bilagorn" + std::string(50, 'a') + " attac\n> ";
    }
    EXPECT_FALSE(AttachmentReminder::mentionsAttachment(text));
    text += "\nenclosed";
    EXPECT_EQ(AttachmentReminder::matchedWord(text), "enclosed");
}

}  // namespace
}  // namespace corvane
