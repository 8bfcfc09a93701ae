/*
 * Checks that TextSegments::graphemes splits plain ASCII just as ICU's break iterator does, by
 * comparing each text alone with the same text behind an accented letter. Two fixed examples pin
 * the result itself.
 */
#include "Platform/TextSegments.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace corvane {
namespace {

std::vector<std::string> segmentsOf(std::string_view text)
{
    std::vector<std::string> segments;
    for (const std::string_view segment : TextSegments::graphemes(text)) {
        segments.emplace_back(segment);
    }
    return segments;
}

TEST(TextSegmentsTest, AsciiTextSplitsAsTheBreakIteratorSplitsIt)
{
    // A leading é sends the text to ICU's iterator, which cannot join it to ASCII that follows.
    const std::string accented = "\xC3\xA9";
    // The explicit length 8 keeps the text behind the embedded null, where a plain literal would
    // end.
    const std::vector<std::string> texts{"from:anna meeting", "a\r\nb", "\n\r", "\r\r\n\n", "\r", "tab\there",
        std::string("nul\0byte", 8), "\x01\x1f\x7f", "\"quoted\" words*"};
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        std::vector<std::string> expected{accented};
        for (const std::string& segment : segmentsOf(text)) {
            expected.push_back(segment);
        }
        EXPECT_EQ(segmentsOf(accented + text), expected);
    }
    EXPECT_EQ(segmentsOf("a\r\nb"), (std::vector<std::string>{"a", "\r\n", "b"}));
    // CC 81 is a combining acute accent, so it joins the "e" before it into one segment.
    EXPECT_EQ(segmentsOf("e\xCC\x81x"), (std::vector<std::string>{"e\xCC\x81", "x"}));
}

}  // namespace
}  // namespace corvane
