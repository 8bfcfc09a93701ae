#include "HTML/HTMLDocument.h"
#include "HTML/HTMLSerializer.h"

#include <gtest/gtest.h>

#include <string>

namespace corvane {
namespace {

std::string bodyHTML(HTMLDocument& document)
{
    return HTMLSerializer::outerHTML(*document.body());
}

TEST(HTMLDocumentTests, BuildsTheTreeAsBrowsersDo)
{
    // Implied elements, a misnested formatting element, a table's implied body, and without a
    // doctype the quirks mode in which a table stays inside a paragraph.
    const auto document = HTMLDocument::parse("<title>T</title><p>One<b>two<p>three</b><table><tr><td>c</table>");
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(bodyHTML(*document),
        "<body><p>One<b>two</b></p><p><b>three</b><table><tbody><tr><td>c</td></tr></tbody></table></p></body>");
    const auto standards = HTMLDocument::parse("<!DOCTYPE html><p>a<table></table>");
    EXPECT_EQ(bodyHTML(*standards), "<body><p>a</p><table></table></body>");
    ASSERT_EQ(document->elementsNamed("title").size(), 1u);
    EXPECT_EQ(document->elementsNamed("title")[0]->dataContent(), "T");
}

TEST(HTMLDocumentTests, SerialisesWithHTMLEscapingAndKeepsUnknownAndVoidElements)
{
    const auto document = HTMLDocument::parse(
        "<p title='a\"b&amp;c<d>'>x &lt; y &amp; z&nbsp;w<br><x-Custom data=1>k</x-custom><o:p>o</o:p></p>"
        "<pre>\n\nkept</pre>");
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(bodyHTML(*document),
        "<body><p title=\"a&quot;b&amp;c&lt;d&gt;\">x &lt; y &amp; z&nbsp;w<br><x-custom data=\"1\">k</x-custom>"
        "<o:p>o</o:p></p><pre>\n\nkept</pre></body>");
}

TEST(HTMLDocumentTests, SerialisationParsesBackToTheSameTree)
{
    const std::string html = "<div class=a>1<span title=\"&quot;&lt;\">2</span><pre>\nline</pre><ul><li>3</ul>"
                             "<img src=x alt='a>b'></div>";
    const auto first = HTMLDocument::parse(html);
    ASSERT_NE(first, nullptr);
    const std::string once = bodyHTML(*first);
    const auto second = HTMLDocument::parse(once);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(bodyHTML(*second), once);
}

TEST(HTMLDocumentTests, ReadsNulAndIllFormedUtf8AsReplacementCharacters)
{
    const auto document = HTMLDocument::parse(std::string("<p>a\0b\xFF"
                                                          "c</p>",
        12));
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->body()->normalizedText(),
        "a\xEF\xBF\xBD"
        "b\xEF\xBF\xBD"
        "c");
}

TEST(HTMLDocumentTests, FramesetDocumentHasNoBody)
{
    const auto document = HTMLDocument::parse("<frameset><frame src=a></frameset>");
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->body(), nullptr);
}

TEST(HTMLDocumentTests, MeasuresElementDepthBelowTheBody)
{
    std::string html;
    for (int index = 0; index < 10; ++index) {
        html += "<div>";
    }
    const auto document = HTMLDocument::parse(html + "<br>text");
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->depth(), 11u);  // ten divs and the br
    EXPECT_EQ(HTMLDocument::parse("")->depth(), 0u);
}

TEST(HTMLDocumentTests, VeryDeepTreesAreBuiltWalkedSerialisedAndFreedWithoutRecursion)
{
    // Far deeper than any call stack could recurse: a table cell stops the end tag of the div
    // around it, so every repetition nests five elements deeper.
    constexpr int repetitions = 50000;
    std::string html;
    for (int index = 0; index < repetitions; ++index) {
        html += "<div><table><tr><td></div>";
    }
    html += "deep";
    auto document = HTMLDocument::parse(html);
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->depth(), static_cast<std::size_t>(repetitions) * 5);
    EXPECT_EQ(document->body()->normalizedText(), "deep");
    const std::string serialised = bodyHTML(*document);
    const std::string unit = "<div><table><tbody><tr><td>";
    EXPECT_EQ(serialised.substr(6, unit.size() * 2), unit + unit);
    EXPECT_EQ(serialised.size(),
        13 + repetitions * (unit.size() + std::string("</td></tr></tbody></table></div>").size()) + 4);
    EXPECT_EQ(document->elementsNamed("td").size(), static_cast<std::size_t>(repetitions));
    document.reset();
}

TEST(HTMLDocumentTests, EditsRemoveUnwrapAndChangeAttributes)
{
    const auto document = HTMLDocument::parse("<div id=a><span>1</span><form><b>2</b>3</form><i>4</i></div>");
    ASSERT_NE(document, nullptr);
    HTMLNode& div = *document->elementsNamed("div")[0];
    document->elementsNamed("form")[0]->unwrap();
    document->elementsNamed("i")[0]->remove();
    div.setAttribute("id", "b");
    div.setAttribute("title", "t");
    EXPECT_TRUE(div.removeAttribute("id"));
    EXPECT_FALSE(div.removeAttribute("id"));
    EXPECT_EQ(HTMLSerializer::outerHTML(div), "<div title=\"t\"><span>1</span><b>2</b>3</div>");
    EXPECT_EQ(div.children().size(), 3u);
    div.removeAllChildren();
    EXPECT_EQ(HTMLSerializer::outerHTML(div), "<div title=\"t\"></div>");
}

TEST(HTMLDocumentTests, NormalisedTextSeparatesBlocksAndCollapsesWhiteSpace)
{
    const auto document
        = HTMLDocument::parse("<a>  Visit\n\t<b>www.</b>example.com </a><div>one</div><div>two<br>three</div>");
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->elementsNamed("a")[0]->normalizedText(), "Visit www.example.com");
    EXPECT_EQ(document->body()->normalizedText(), "Visit www.example.com one two three");
}

}  // namespace
}  // namespace corvane
