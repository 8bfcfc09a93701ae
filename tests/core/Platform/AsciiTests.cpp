/*
 * Checks byte-wise ASCII helpers next to lower-casing and validation that understand UTF-8. The
 * ASCII functions change or classify single bytes and let bytes from 0x80 up through, so a
 * multi-byte character survives intact. Full lower-casing works on whole characters: it can
 * lengthen the text, and it returns no value for ill-formed input. The fallback variant hands such
 * input to ASCII rules instead, which is why it yields a plain string.
 */
#include "Platform/Ascii.h"
#include "Platform/Unicode.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace corvane {
namespace {

TEST(AsciiTest, MapsOnlyAsciiLettersAndKeepsEveryOtherByte)
{
    EXPECT_EQ(Ascii::lowercased("INBOX/Sent-Items_2"), "inbox/sent-items_2");
    // The "Ä" here is already a capital, the bytes C3 84 in UTF-8. Neither byte lies in a to z, so
    // both pass through unchanged.
    EXPECT_EQ(Ascii::uppercased("inbox.Ärenden"), "INBOX.\xC3\x84RENDEN");
    // The Kelvin sign and a dotted capital I lower-case to ASCII letters in Unicode, never here.
    EXPECT_EQ(Ascii::lowercased("\xE2\x84\xAA\xC4\xB0"), "\xE2\x84\xAA\xC4\xB0");
    EXPECT_TRUE(Ascii::equalsIgnoringCase("Content-Type", "content-TYPE"));
    EXPECT_FALSE(Ascii::equalsIgnoringCase("inbox", "inbo"));
    EXPECT_TRUE(Ascii::startsWithIgnoringCase("RE: Hej", "re:"));
    EXPECT_FALSE(Ascii::startsWithIgnoringCase("R", "re:"));
    // '@' (0x40) sits just below 'A' (0x41). Setting the case bit without a range check would turn
    // it into '`'.
    EXPECT_EQ(Ascii::toLower('@'), '@');
    EXPECT_EQ(Ascii::toUpper('['), '[');
}

TEST(AsciiTest, ClassifiesOnlyAsciiLettersAndDigitsAndReadsHexInEitherCase)
{
    // The non-letters sit on the edges of the ranges: '@' before 'A', '`' before 'a', '/' before
    // '0' and ':' after '9'. 'g' is the first letter past the hex digits, and -1 means no hex
    // value. '\xC3' is negative where char is signed, so a comparison or table index must cope
    // with that.
    const struct {
        char c;
        bool letter;
        bool digit;
        int hex;
    } cases[]{
        {'a', true, false, 10},
        {'F', true, false, 15},
        {'g', true, false, -1},
        {'Z', true, false, -1},
        {'0', false, true, 0},
        {'9', false, true, 9},
        {'@', false, false, -1},
        {'`', false, false, -1},
        {'/', false, false, -1},
        {':', false, false, -1},
        {'\xC3', false, false, -1},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(std::string(1, test.c));
        EXPECT_EQ(Ascii::isLetter(test.c), test.letter);
        EXPECT_EQ(Ascii::isDigit(test.c), test.digit);
        EXPECT_EQ(Ascii::isAlphanumeric(test.c), test.letter || test.digit);
        EXPECT_EQ(Ascii::hexValue(test.c), test.hex);
    }
}

TEST(AsciiTest, FullLowerCaseGrowsWhereItMustKeepsContextAndRefusesIllFormedText)
{
    const std::string dottedCapitalI = "\xC4\xB0";
    const std::string dottedSmallI = "i\xCC\x87";
    std::string manyCapitals;
    std::string manySmall;
    // Forty capitals of two bytes make 80 bytes of input. Each becomes "i" plus a two-byte
    // combining dot, so the result needs 120.
    for (int index = 0; index < 40; ++index) {
        manyCapitals += dottedCapitalI;
        manySmall += dottedSmallI;
    }
    struct Case {
        std::string text;
        std::optional<std::string> lower;
    };
    const std::vector<Case> cases{
        {"", ""},
        {"Report.PDF", "report.pdf"},
        {"\xC3\x84RENDE \xC3\x96st", "\xC3\xA4rende \xC3\xB6st"},
        // Kelvin sign to k, capital I with dot to i and a combining dot.
        {"\xE2\x84\xAA" + dottedCapitalI, "k" + dottedSmallI},
        // Every character grows by half: more than the first buffer holds.
        {manyCapitals, manySmall},
        // Final sigma at the end of a word only.
        {"\xCE\x9F\xCE\xA3\xCE\x9F\xCE\xA3 x", "\xCE\xBF\xCF\x83\xCE\xBF\xCF\x82 x"},
        {"FAKTURA\xFF", std::nullopt},
        {"\xC3\x84\xED\xA0\x80", std::nullopt},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.text);
        EXPECT_EQ(Unicode::lowercased(test.text), test.lower);
    }
}

TEST(AsciiTest, LowerCaseFallsBackToAsciiOnlyForTextThatIsNotUtf8)
{
    EXPECT_EQ(Unicode::lowercasedOrAscii("Report.PDF"), "report.pdf");
    EXPECT_EQ(Unicode::lowercasedOrAscii("\xC3\x84RENDE.EXE"), "\xC3\xA4rende.exe");
    // Not UTF-8: the ASCII letters still compare, the other bytes stay as they are.
    EXPECT_EQ(Unicode::lowercasedOrAscii("FAKTURA\xFF.EXE"), "faktura\xFF.exe");
    EXPECT_EQ(Unicode::lowercasedOrAscii(""), "");
}

TEST(AsciiTest, FindsTheFirstOfTwoBytes)
{
    constexpr auto npos = std::string_view::npos;
    EXPECT_EQ(Ascii::findEither("", 0, 'a', 'b'), npos);
    // 'b' at index 2 wins over 'a' at index 4: position decides, not the order of the arguments.
    EXPECT_EQ(Ascii::findEither("xxbxa", 0, 'a', 'b'), 2U);
    EXPECT_EQ(Ascii::findEither("xxbxa", 3, 'a', 'b'), 4U);
    EXPECT_EQ(Ascii::findEither("xxbxa", 5, 'a', 'b'), npos);
    // A start beyond the end is allowed and finds nothing, just like one equal to the length.
    EXPECT_EQ(Ascii::findEither("xxbxa", 9, 'a', 'b'), npos);
    // The explicit length keeps the zero byte in the view; built from the literal alone, it would
    // end after "x".
    EXPECT_EQ(Ascii::findEither(std::string_view("x\0y", 3), 0, '\0', '\0'), 1U);
    EXPECT_EQ(Ascii::findEither("xyz", 0, 'A', 'B'), npos);
}

TEST(AsciiTest, Utf8CheckFindsAnIllFormedByteAnywhere)
{
    // Nineteen is no multiple of eight, so bytes appended to the run start at an uneven offset.
    // Together with the bad bytes at offsets 0, 7 and 8, this would expose a checker that reads in
    // blocks and mishandles a block's edge or the tail.
    const std::string run(19, 'a');
    struct Case {
        std::string text;
        bool valid;
    };
    const std::vector<Case> cases{
        {"", true},
        {run, true},
        {run + "\xC3\xA4" + run + "\xF0\x9F\x98\x80", true},
        {"\xFF" + run, false},
        {"abcdefg\xFF" + run, false},
        {run + "\xFF", false},
        {run + "\xC3", false},
        {run.substr(0, 8) + "\xC3" + run.substr(0, 7), false},
        {run + "\xED\xA0\x80" + run, false},  // a surrogate
        {run + "\xC0\xAF", false},            // an overlong "/"
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Unicode::isValidUtf8(c.text), c.valid) << c.text;
    }
}

}  // namespace
}  // namespace corvane
