#include "Platform/PaletteMatch.h"
#include "Platform/Unicode.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace corvane {
namespace {

TEST(PaletteMatchTest, ScoresWordStartsSubstringsAndTheWholeTitlesStart)
{
    const struct {
        const char* title;
        const char* query;
        std::optional<int> score;
    } cases[]{
        {"Go to Inbox", "in", 3},
        {"Go to Inbox", "go in", 8},
        {"Go to Inbox", "nbox", 1},
        {"Go to Inbox", "to x", 4},
        {"Go to Inbox", "to q", std::nullopt},
        {"Archive", "ar", 5},
        // The bonus needs the whole title to begin with the first token.
        {"Go to Archive", "arch", 3},
        // A token scores once however many words it prefixes; repeated tokens each score.
        {"Inbox Inbox", "inb", 5},
        {"Go to Inbox", "in in", 6},
        // Runs of any white space separate tokens; a query without tokens matches with 0.
        {"Go to Inbox", " go\t\n in\u2003", 8},
        {"Go to Inbox", "", 0},
        {"Go to Inbox", "\n\n", 0},
        // Punctuation separates words: it is never a word's start, only a substring.
        {"Re: Lunch", "re:", 3},
        {"Re: Lunch", "e: l", 4},
        {"Re Lunch", "re:", std::nullopt},
        {"Work/Projects 2024", "proj", 3},
        {"Work/Projects 2024", "k/p", 1},
        // Digits belong to words.
        {"Go to Q3 reports", "3", 1},
        {"Reports 2024", "20", 3},
        {"2024 reports", "2024", 5},
        // Case, accents and width never decide a match, either way round.
        {"Go to INBOX", "inbox", 3},
        {"Gå till Inkorgen", "ga", 5},
        {"Gamla brev", "gå", 5},
        {"Café Crème", "CAFE creme", 8},
        {"Ｉｎｂｏｘ", "inb", 5},
        {"Inbox", "ＩＮ", 5},
        {"Straße", "STRASSE", 5},
        // A failing token drops the title whatever the others score.
        {"Go to Inbox", "go inbox zz", std::nullopt},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(PaletteMatch::score(testCase.title, testCase.query), testCase.score)
            << testCase.title << " / " << testCase.query;
    }
}

TEST(PaletteMatchTest, FoldsCaseDiacriticsAndWidthOnly)
{
    const struct {
        const char* text;
        const char* folded;
    } cases[]{
        {"INBOX/Sent", "inbox/sent"},
        {"Ärende ÅÖ é", "arende ao e"},
        // Decomposed input folds like composed input.
        {"e\u0301", "e"},
        {"ＡＢＣ１２３", "abc123"},
        {"ｶﾀｶﾅ", "カタカナ"},
        {"İstanbul", "istanbul"},
        // Ligatures, superscripts and circled digits are not width forms.
        {"ﬁ ² ①", "fi ² ①"},
        {"\xFF", "\uFFFD"},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(Unicode::searchFolded(testCase.text), testCase.folded) << testCase.text;
    }
}

TEST(PaletteMatchTest, FilterKeepsMatchesBestFirstAndTiesInGivenOrder)
{
    const std::vector<std::string> titles{
        "Go to Sent", "Archive", "Go to Archive", "Mark as read", "Search archive", "Go to Inbox", "Go to Ärenden"};
    const auto filtered = [&titles](std::string_view query) {
        std::vector<std::string> result;
        for (const std::size_t position : PaletteMatch::ranking(titles, query)) {
            result.push_back(titles[position]);
        }
        return result;
    };
    // Archive 5; three titles of 3 in their given order; "Mark as read" 1 (inside "mark").
    EXPECT_EQ(filtered("ar"),
        (std::vector<std::string>{"Archive", "Go to Archive", "Search archive", "Go to Ärenden", "Mark as read"}));
    EXPECT_EQ(filtered("go ar"), (std::vector<std::string>{"Go to Archive", "Go to Ärenden"}));
    // Spaces and tabs alone, and around the text, are trimmed; line breaks are text without tokens.
    EXPECT_EQ(filtered(" \t "), titles);
    EXPECT_EQ(filtered("\n"), titles);
    EXPECT_EQ(filtered("\tsent "), (std::vector<std::string>{"Go to Sent"}));
    EXPECT_EQ(filtered("zz"), std::vector<std::string>{});

    struct Item {
        int id;
        std::string title;
    };
    const std::vector<Item> items{{1, "Go to Inbox"}, {2, "Inbox"}, {3, "Go to Inbox"}};
    std::vector<int> ids;
    for (const Item& item : PaletteMatch::filter(items, "inbox", [](const Item& item) { return item.title; })) {
        ids.push_back(item.id);
    }
    EXPECT_EQ(ids, (std::vector<int>{2, 1, 3}));
}

}  // namespace
}  // namespace corvane
