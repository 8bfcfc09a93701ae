/*
 * Checks the conversion of HTML to plain text: first the decoding of character references alone,
 * then the whole conversion, then its running time on large broken or deeply nested input. The
 * first two tests share one row type and compare exact strings, because the result depends on the
 * order in which the steps run. The timing test builds its inputs in memory and measures only the
 * conversion itself.
 */
#include "MIME/HTMLText.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace corvane {
namespace {

struct EntityCase {
    const char* name;
    std::string input;
    std::string expected;
};

TEST(DecodeEntities, DecodesNumericThenNamedReferences)
{
    // The order of the passes shows in two rows. "&amp;lt;" ends as "&lt;" because the ampersand
    // is decoded last and its result is not read again, while "&#38;lt;" becomes "&lt;" in the
    // numeric pass and then "<" in the named one. A numeric reference that is complete but names
    // no valid character is removed (55357 is a surrogate); one without its semicolon stays as
    // written.
    const std::vector<EntityCase> cases{
        {"no ampersand", "plain <b>", "plain <b>"},
        {"hex and decimal", "&#x41;&#66;", "AB"},
        {"upper-case X is not hex", "&#X41;", "&#X41;"},
        {"hex digits in decimal drop", "&#12a;", ""},
        {"surrogate drops", "a&#55357;b", "ab"},
        {"past U+10FFFF drops", "&#x110000;", ""},
        {"past 32 bits drops", "&#99999999999;", ""},
        {"leading zeros", "&#00065;", "A"},
        {"nul is a scalar", "&#0;", std::string(1, '\0')},
        {"without semicolon stays", "&#65 &#x;", "&#65 &#x;"},
        {"named", "&lt;&gt;&quot;&#39;&apos;&auml;&Aring;&hellip;&euro;", "<>\"''äÅ…€"},
        {"amp last", "&amp;nbsp; &amp;lt;", "&nbsp; &lt;"},
        {"numeric amp then named", "&#38;lt;", "<"},
        {"removed characters", "a&shy;b&zwnj;c", "abc"},
        {"unknown and wrong case stay", "&Eacute; &AMP; &foo;", "&Eacute; &AMP; &foo;"},
        {"nbsp", "a&nbsp;b", "a\u00A0b"},
    };
    for (const EntityCase& c : cases) {
        EXPECT_EQ(HTMLText::decodeEntities(c.input), c.expected) << c.name;
    }
}

TEST(PlainTextFromHTML, FollowsTheStepsInOrder)
{
    // Entities are decoded after tags are removed, so "&lt;b&gt;" survives as the text "<b>" and
    // is not stripped as a tag. Line breaks come from closing tags and br, not from opening
    // blocks. Five empty paragraphs give a run of line feeds, which is cut to two.
    const std::vector<EntityCase> cases{
        {"paragraphs", "<p>One</p><p>Two</p>", "One\nTwo"},
        {"line break", "A<br>B<BR/>C<br \t />D", "A\nB\nC\nD"},
        {"list item", "<ul><li>x</li></ul>", "\u2022 x"},
        {"list item with attributes", "<UL><LI class=\"a\">x</LI><li>y</ul>", "\u2022 x\n\u2022 y"},
        {"only a title", "<html><title>Secret</title></html>", ""},
        {"head, script and style go with content",
            "<head><meta x></head><SCRIPT type=x>alert(1)</script>A<style>p{}</STYLE>B", "AB"},
        {"closing tag must match the opening name", "<script>a</style>b</script>c", "c"},
        {"unclosed script leaves its tag to step six", "<script>a", "a"},
        {"comment", "A<!-- <p>hidden</p> -->B", "AB"},
        {"unclosed comment stays", "A<!-- x", "A<!-- x"},
        {"five empty paragraphs", "A<p></p><p></p><p></p><p></p><p></p>B", "A\n\nB"},
        {"trailing blanks before a line feed", "A \t<br>B", "A\nB"},
        {"entities after tags", "&lt;b&gt; &amp; caf&eacute;&nbsp;!", "<b> & café !"},
        {"runs of spaces stay", "a   b", "a   b"},
        {"empty angle brackets stay", "a <> b", "a <> b"},
        {"opening blocks make no break", "<div>a<div>b", "ab"},
        {"headings and tables", "<h1>T</h1><table><tr><td>1</td></tr></table>", "T\n1"},
        {"trimmed", " \n <p> x </p>\n\n", "x"},
    };
    for (const EntityCase& c : cases) {
        EXPECT_EQ(HTMLText::plainText(c.input), c.expected) << c.name;
    }
}

// A second in an optimised build. Instrumented and unoptimised builds run several times slower;
// a quadratic scan of these inputs would still take minutes.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || !defined(__OPTIMIZE__)
constexpr auto allowedTime = std::chrono::seconds(10);
#else
// A compiler that does not define __OPTIMIZE__ gets the longer limit above.
constexpr auto allowedTime = std::chrono::seconds(1);
#endif

// Inputs on which a backtracking engine takes quadratic time or recurses per nesting level.
TEST(PlainTextFromHTML, HostileMarkupTakesLinearTime)
{
    // Each piece is 7 + 53 = 60 bytes, so the loop stops after 50,000 pieces. No piece contains a
    // ">", so a search for the end of each tag that starts afresh every time would read to the end
    // of the input.
    std::string unclosedScripts;
    while (unclosedScripts.size() < 3'000'000) {
        unclosedScripts += "<script";
        unclosedScripts += std::string(53, 'a');
    }
    std::string unclosedScriptTags;
    for (int i = 0; i < 50'000; ++i) {
        unclosedScriptTags += "<script>x";
    }
    std::string nested;
    for (int i = 0; i < 50'000; ++i) {
        nested += "<div><b>";
    }
    nested += "deep";
    for (int i = 0; i < 50'000; ++i) {
        nested += "</b></div>";
    }
    // Each of these repeats an opening that is never completed, such as a reference without its
    // semicolon.
    std::string openComments;
    std::string openTags;
    std::string references;
    for (int i = 0; i < 100'000; ++i) {
        openComments += "<!--";
        openTags += "<li <br ";
        references += "&#x1&amp;";
    }
    // Pointers avoid copying the large strings and let the loop below recognise an input by its
    // address.
    const std::vector<std::pair<const char*, const std::string*>> inputs{
        {"unclosed script tags without end", &unclosedScripts},
        {"script tags never closed", &unclosedScriptTags},
        {"deep nesting", &nested},
        {"unclosed comments", &openComments},
        {"unclosed list and break tags", &openTags},
        {"broken references", &references},
    };
    for (const auto& [name, input] : inputs) {
        // The steady clock is not moved by changes to the system time.
        const auto start = std::chrono::steady_clock::now();
        const std::string text = HTMLText::plainText(*input);
        const auto elapsed = std::chrono::steady_clock::now() - start;
        EXPECT_LT(elapsed, allowedTime) << name;
        if (input == &nested) {
            EXPECT_EQ(text, "deep");
        }
        // The unclosed tags are removed but their content stays, one "x" for each tag.
        if (input == &unclosedScriptTags) {
            EXPECT_EQ(text, std::string(50'000, 'x'));
        }
    }
}

}  // namespace
}  // namespace corvane
