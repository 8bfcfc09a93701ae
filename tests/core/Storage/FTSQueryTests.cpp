/*
 * Checks how FTSQuery::make turns typed text into a full-text search expression. Text is split
 * into words at whitespace and NUL, each word is quoted so that query operators lose their
 * meaning, and the last one gets a star for prefix matching. Text made of nothing but separators
 * and punctuation gives no expression at all.
 */
#include "Storage/FTSQuery.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace corvane {
namespace {

struct QueryCase {
    const char* name;
    std::string text;
    std::optional<std::string> expression;
};

TEST(FTSQueryTest, TurnsTypedTextIntoQuotedStringsWithAPrefixOnTheLast)
{
    // The raw strings use the delimiter x because an expression such as "b)"* contains a closing
    // parenthesis and quote, which would end a plain raw string early. Quotes are doubled inside
    // the quoted word: the typed word "exact with its leading quote becomes """exact".
    const std::vector<QueryCase> cases = {
        {"one word", "hello", R"x("hello"*)x"},
        {"two words", "hello world", R"x("hello" "world"*)x"},
        {"surrounding and repeated whitespace", "  hello \n\t world \r\n", R"x("hello" "world"*)x"},
        {"Unicode spaces separate", "hello\u00a0big\u3000world\u2003x", R"x("hello" "big" "world" "x"*)x"},
        {"case and accents kept as typed", "Crème BRÛLÉE", R"x("Crème" "BRÛLÉE"*)x"},
        {"a quote inside a word is doubled", "say\"hi", R"x("say""hi"*)x"},
        {"a typed phrase is split into words", "\"exact phrase\"", R"x("""exact" "phrase"""*)x"},
        {"operators are words", "cats OR dogs NOT birds", R"x("cats" "OR" "dogs" "NOT" "birds"*)x"},
        {"NEAR and parentheses stay text", "NEAR(a b)", R"x("NEAR(a" "b)"*)x"},
        {"a column filter stays text", "subject:hello", R"x("subject:hello"*)x"},
        {"caret and star stay text", "^start end*", R"x("^start" "end*"*)x"},
        {"punctuation next to words is kept", "hello -", R"x("hello" "-"*)x"},
        {"NUL separates instead of ending the expression", std::string("ab\0cd", 5), R"x("ab" "cd"*)x"},
    };
    for (const QueryCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FTSQuery::make(c.text), c.expression);
    }
}

TEST(FTSQueryTest, TextWithoutAnyWordGivesNoExpression)
{
    // Punctuation alone is no query, although the table above keeps "-" as a word once it stands
    // beside "hello".
    const std::vector<std::string> texts = {
        "",
        " ",
        " \t\r\n\v\f ",
        "\u00a0\u2028\u3000",
        std::string(1, '\0'),
        "\"",
        "\"\"\"",
        "*",
        "-",
        "- * \" ( ) : ^",
        "()",
        ":",
        "^",
        "+-*/\\|&!?.,;'`~@#$%=<>[]{}_",
        "\u2026 \u201c\u201d \u00ab\u00bb \u2014 \u00bf\u00a1 \u00d7",
        "\u3001\u3002\u300c\u300d \uff08\uff09\uff01",
    };
    for (const std::string& text : texts) {
        // PrintToString escapes control characters, so a failure on blank text can still be
        // identified.
        SCOPED_TRACE(::testing::PrintToString(text));
        EXPECT_EQ(FTSQuery::make(text), std::nullopt);
    }
}

}  // namespace
}  // namespace corvane
