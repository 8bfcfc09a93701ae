/*
 * Checks the rich body model and its stored form. A body is built from plain text, from the marked
 * runs of a first body or piece by piece with RichBodyBuilder, and is split into paragraphs of
 * runs. RichBodyCoding turns it into bytes and back; reading is strict, so anything but a
 * well-formed document gives no body instead of a partial one.
 */
#include "Compose/RichBody.h"
#include "Compose/RichBodyCoding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane {
namespace {

// Keeps NUL bytes when the view holds them, as its length is used and not a terminator.
Bytes bytes(std::string_view text)
{
    const auto* first = reinterpret_cast<const std::byte*>(text.data());
    return Bytes(first, first + text.size());
}

// Gathers the run attributes, a list item, an image, a signature and a quote in one body, so that
// an attribute lost in storage shows up as inequality in the round trip.
RichBody sample()
{
    RichBodyBuilder builder;
    RichBody::Run bold;
    bold.bold = true;
    builder.append("Hej ", {});
    builder.append("du", bold);
    builder.append("\nrad\u2028samma stycke\n\n", {});
    builder.setListItem(true);
    builder.append(std::string(RichBody::listMarker) + "punkt\n", {});
    RichBody::Run linked;
    linked.link = "https://example.com/?a=1&b=2";
    linked.italic = linked.underline = linked.strikethrough = true;
    builder.append("länk", linked);
    // The explicit length 6 is needed because the data holds a NUL; without it the string would
    // end after PNG and the byte 0x01 would be lost.
    builder.appendImage({"KEY-1", "bild.png", bytes(std::string("\x89PNG\0\x01", 6))}, {});
    builder.append("\n", {});
    RichBody::Run signature;
    signature.signature = true;
    builder.append("-- \nAnna", signature);
    RichBody::Run quote;
    quote.quote = true;
    builder.append("\n\nNN skrev:\n\nciterat\n", quote);
    return builder.take();
}

TEST(RichBody, SplitsParagraphsAtEveryBreakButTheLineSeparator)
{
    struct Case {
        std::string text;
        std::vector<std::string> paragraphs;
    };
    // A break ends a paragraph and does not open a new one: "abc\n" is one paragraph and "a\n\n"
    // is two. \r\n counts as a single break.
    const std::vector<Case> cases{
        {"", {}},
        {"abc", {"abc"}},
        {"abc\n", {"abc"}},
        {"a\nb\rc\r\nd\u2029e", {"a", "b", "c", "d", "e"}},
        {"a\u2028b", {"a\u2028b"}},
        {"\n\nx", {"", "", "x"}},
        {"a\n\n", {"a", ""}},
    };
    for (const auto& c : cases) {
        const auto body = RichBody::fromText(c.text);
        std::vector<std::string> texts;
        for (const auto& paragraph : body.paragraphs) {
            std::string text;
            for (const auto& run : paragraph.runs) {
                text += run.text;
            }
            texts.push_back(text);
        }
        EXPECT_EQ(texts, c.paragraphs) << c.text;
    }
}

TEST(RichBody, MarksTheFirstBodysSignatureAndQuoteAndLeavesThemOutOfTheOwnText)
{
    const auto first = FirstBody::make("Anna", nullptr, {});
    auto body = RichBody::fromFirstBody(
        FirstBody{{{"Hej\n", FirstBody::Mark::none}, {"-- \nAnna\n", FirstBody::Mark::signature},
            {"\n", FirstBody::Mark::none}, {"NN skrev:\n\n> x", FirstBody::Mark::quote}}});
    // The seven are Hej, the dashes, Anna, an empty line, NN skrev:, an empty quoted line and > x.
    // Index 3 comes from the unmarked run and index 5 from the quote, though both are empty.
    ASSERT_EQ(body.paragraphs.size(), 7u);
    EXPECT_TRUE(body.paragraphs[1].signature());
    EXPECT_FALSE(body.paragraphs[3].quoted());
    EXPECT_TRUE(body.paragraphs[5].quoted()) << "an empty quoted line keeps its mark";
    EXPECT_EQ(body.ownText(), "Hej\n\n");
    // Turning a first body into paragraphs and back must give the same text, breaks included.
    EXPECT_EQ(RichBody::fromFirstBody(first).text(), first.text());
}

TEST(RichBodyCoding, RoundTripsEveryAttribute)
{
    const auto body = sample();
    const auto stored = RichBodyCoding::archive(body);
    ASSERT_TRUE(stored);
    EXPECT_EQ(RichBodyCoding::unarchive(stored), body);
    EXPECT_EQ(RichBodyCoding::unarchive(RichBodyCoding::archive(RichBody{})), RichBody{});
}

TEST(RichBodyCoding, DamagedOrForeignInputReadsAsNoBody)
{
    const auto good = RichBodyCoding::archive(sample());
    ASSERT_TRUE(good);
    const std::string text(reinterpret_cast<const char*>(good->data()), good->size());
    const std::string head = R"({"format":"corvane.richbody","version":1,"paragraphs":)";
    const std::vector<std::string> damaged{
        "",
        "\x01\x02garbage",
        text.substr(0, text.size() / 2),
        R"("just a string")",
        R"({"format":"corvane.richbody","version":2,"paragraphs":[]})",
        R"({"format":"corvane.richbody","version":"1","paragraphs":[]})",
        R"({"format":"other","version":1,"paragraphs":[]})",
        R"({"format":"corvane.richbody","version":1})",
        R"({"format":"corvane.richbody","version":1,"paragraphs":[],"$class":"NSImage"})",
        head + R"({}})",
        head + R"([{"runs":[]}]})",
        head + R"([{"runs":[{"text":7}]}]})",
        head + R"([{"runs":[{"text":"a","bold":"yes"}]}]})",
        head + R"([{"runs":[{"text":"a\nb"}]}]})",
        head + R"([{"runs":[{"text":"a"},{"text":""}]}]})",
        head + R"([{"runs":[{"text":"a","font":"Helvetica"}]}]})",
        head + R"([{"runs":[{"text":"a","image":{"filename":"x","data":"AAAA"}}]}]})",
        head + R"([{"runs":[{"text":"\ufffc","image":{"filename":"x","data":"not base64!"}}]}]})",
        head + R"([{"runs":[{"text":"\ufffc","image":{"filename":"x","data":"AAAA","key":""}}]}]})",
        head + R"([{"runs":[{"text":"\ufffc","image":{"filename":"x","data":"AAAA","kind":"file"}}]}]})",
        head + R"([{"runs":[{"text":"a","link":{"url":"x"}}]}]})",
        head + R"([[[[[[[[[[[]]]]]]]]]]]})",
        head + R"([{"runs":[{"text":"\xff"}]}]})",
    };
    for (const auto& input : damaged) {
        EXPECT_EQ(RichBodyCoding::unarchive(bytes(input)), std::nullopt) << input;
    }
    EXPECT_EQ(RichBodyCoding::unarchive(std::nullopt), std::nullopt);
    // One byte over the limit. Bodies are bounded by their stored size.
    EXPECT_EQ(RichBodyCoding::unarchive(Bytes(RichBodyCoding::maxStoredBytes + 1, std::byte{' '})), std::nullopt);
}

}  // namespace
}  // namespace corvane
