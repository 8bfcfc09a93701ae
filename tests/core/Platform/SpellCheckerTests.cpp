/*
 * Checks verdicts and suggestions of SpellChecker, first with the system's dictionaries, which
 * must be installed, then with a folder that does not exist.
 */
#include "Platform/SpellChecker.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace corvane {
namespace {

TEST(SpellChecker, EnglishAndSwedishWordsAreRightAndTyposGetReplacements)
{
    const SpellChecker checker = SpellChecker::system();
    ASSERT_TRUE(checker.available()) << "the Hunspell dictionaries are installed";
    // The caller names no language: English and Swedish words go through the same checker.
    for (const char* word : {"house", "offer", "hus", "sjukhuset", "Åsa", "är"}) {
        EXPECT_TRUE(checker.correct(word)) << word;
    }
    for (const char* word : {"hosue", "offfer", "sjukhsuet"}) {
        EXPECT_FALSE(checker.correct(word)) << word;
    }
    const auto guesses = checker.suggestions("hosue");
    EXPECT_NE(std::find(guesses.begin(), guesses.end(), "house"), guesses.end());
    EXPECT_LE(checker.suggestions("hosue", 2).size(), 2u);
}

TEST(SpellChecker, WithoutDictionariesEveryWordIsRight)
{
    const SpellChecker none("/nonexistent", {"en_US"});
    EXPECT_FALSE(none.available());
    // With nothing to check against, even a typo passes, so no text is marked wrong.
    EXPECT_TRUE(none.correct("hosue"));
    EXPECT_TRUE(none.suggestions("hosue").empty());
}

}  // namespace
}  // namespace corvane
