#include "HTML/HTMLDocument.h"
#include "HTML/HTMLSerializer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

TEST(HTMLDocumentTests, SubtreesWrittenApartArePutInTheirPlaceAndNotWrittenAgain)
{
    const auto document = HTMLDocument::parse("<div><p>1</p><i>x</i><p>2<b>3</b></p></div><p>4</p>");
    ASSERT_NE(document, nullptr);
    const std::vector<HTMLNode*> paragraphs = document->elementsNamed("p");
    ASSERT_EQ(paragraphs.size(), 3u);
    // The texts stand in for what another thread wrote, so the output shows where each went.
    const std::vector<HTMLSerializer::WrittenApart> apart{
        {.node = paragraphs[0], .html = "[first]"}, {.node = paragraphs[2], .html = "[last]"}};
    std::string out = "<!-- kept -->";
    HTMLSerializer::appendOuterHTML(out, *document->body(), apart);
    EXPECT_EQ(out, "<!-- kept --><body><div>[first]<i>x</i><p>2<b>3</b></p></div>[last]</body>");
    // A subtree outside what is written leaves the ones after it to be written as they stand.
    std::string missed;
    const std::vector<HTMLSerializer::WrittenApart> elsewhere{
        {.node = document->body(), .html = "[outside]"}, {.node = paragraphs[2], .html = "[last]"}};
    HTMLSerializer::appendOuterHTML(missed, *paragraphs[1]->parent(), elsewhere);
    EXPECT_EQ(missed, HTMLSerializer::outerHTML(*paragraphs[1]->parent()));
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

TEST(HTMLDocumentTests, EndTagsOfUnknownElementsCloseTheElementTheyName)
{
    struct Case {
        const char* html;
        const char* body;
    };
    const std::vector<Case> cases{
        // Office writes empty elements in XML style; in HTML they stay open until the end tag of
        // the element around them.
        {"<v:oval><v:stroke dashstyle=\"dot\"/></v:oval><p>Kind regards</p>",
            "<body><v:oval><v:stroke dashstyle=\"dot\"></v:stroke></v:oval><p>Kind regards</p></body>"},
        {"<V:Oval><v:stroke/></v:OVAL>after", "<body><v:oval><v:stroke></v:stroke></v:oval>after</body>"},
        {"<v:oval><v:stroke/></v:oval\n class=x>after", "<body><v:oval><v:stroke></v:stroke></v:oval>after</body>"},
        {"<v:shapetype><v:stroke/><v:formulas><v:f/><v:f/></v:formulas><v:path/><o:lock/></v:shapetype><p>after</p>",
            "<body><v:shapetype><v:stroke><v:formulas><v:f><v:f></v:f></v:f></v:formulas><v:path><o:lock></o:lock>"
            "</v:path></v:stroke></v:shapetype><p>after</p></body>"},
        {"<div><v:rect><v:fill/><v:textbox><div>in</div></v:textbox></v:rect>tail</div>",
            "<body><div><v:rect><v:fill><v:textbox><div>in</div></v:textbox></v:fill></v:rect>tail</div></body>"},
        // Known elements between them close with the element named.
        {"<x-a><span><x-b>1</x-a>2", "<body><x-a><span><x-b>1</x-b></span></x-a>2</body>"},
        // Matching end tags and end tags of known elements were right already.
        {"<x-a><x-b>1</x-b>2</x-a>3", "<body><x-a><x-b>1</x-b>2</x-a>3</body>"},
        {"<p><x-a>1</p>2", "<body><p><x-a>1</x-a></p>2</body>"},
        // A special element stops the search: such an end tag closes nothing around it.
        {"<x-a><div><x-b></x-b><x-c>1</x-a>2</div>3", "<body><x-a><div><x-b></x-b><x-c>1</x-c>2</div>3</x-a></body>"},
    };
    for (const Case& item : cases) {
        const auto document = HTMLDocument::parse(item.html);
        ASSERT_NE(document, nullptr);
        EXPECT_EQ(bodyHTML(*document), item.body) << item.html;
    }
}

TEST(HTMLDocumentTests, RefusesTextThatWouldCostTheParserFarMoreThanItsSize)
{
    const auto attributes = [](std::size_t count) {
        std::string text;
        for (std::size_t index = 0; index < count; ++index) {
            text += " a" + std::to_string(index) + "=1";
        }
        return text;
    };
    const std::string most = attributes(HTMLDocument::maxAttributesPerTag);
    const auto accepted = HTMLDocument::parse("<p" + most + ">x</p>");
    ASSERT_NE(accepted, nullptr);
    EXPECT_EQ(accepted->elementsNamed("p")[0]->attributes().size(), HTMLDocument::maxAttributesPerTag);
    EXPECT_THROW(HTMLDocument::parse("<p" + most + " b>x</p>"), HTMLDocument::TooLarge);
    EXPECT_THROW(HTMLDocument::parse("<p>x</p" + most + " b>"), HTMLDocument::TooLarge);
    // In a text large enough to be scanned beside its parse, the scan stops the parse: comparing
    // each of these attributes with all before it would take the parser hours.
    const std::string filler(HTMLDocument::bytesToScanBesideTheParse, 'x');
    EXPECT_THROW(HTMLDocument::parse("<p>" + filler + "<p" + attributes(200'000) + ">"), HTMLDocument::TooLarge);
    const auto large = HTMLDocument::parse("<p>" + filler + "<p" + most + ">y");
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(large->elementsNamed("p").size(), 2u);

    // Formatting elements left open in a closed paragraph are copied into every new one: a few
    // kilobytes would make a tree of millions of elements. A few of them, as sloppy mail has, are
    // fine.
    const auto formatting = [](int elements, int paragraphs, const std::string& paragraph) {
        std::string text = "<p>";
        for (int index = 0; index < elements; ++index) {
            text += "<b class=c" + std::to_string(index) + ">";
        }
        text += "</p>";
        for (int index = 0; index < paragraphs; ++index) {
            text += "<p>" + paragraph + "</p>";
        }
        return text;
    };
    const auto sloppy = HTMLDocument::parse(formatting(3, 1000, std::string(80, 'x')));
    ASSERT_NE(sloppy, nullptr);
    EXPECT_EQ(sloppy->elementsNamed("b").size(), 3u * 1001);
    EXPECT_THROW(HTMLDocument::parse(formatting(900, 3000, "x")), HTMLDocument::TooLarge);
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
