#include "Platform/Ascii.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(AsciiTest, MapsOnlyAsciiLettersAndKeepsEveryOtherByte)
{
    EXPECT_EQ(Ascii::lowercased("INBOX/Sent-Items_2"), "inbox/sent-items_2");
    EXPECT_EQ(Ascii::uppercased("inbox.Ärenden"), "INBOX.\xC3\x84RENDEN");
    // The Kelvin sign and a dotted capital I lower-case to ASCII letters in Unicode, never here.
    EXPECT_EQ(Ascii::lowercased("\xE2\x84\xAA\xC4\xB0"), "\xE2\x84\xAA\xC4\xB0");
    EXPECT_TRUE(Ascii::equalsIgnoringCase("Content-Type", "content-TYPE"));
    EXPECT_FALSE(Ascii::equalsIgnoringCase("inbox", "inbo"));
    EXPECT_TRUE(Ascii::startsWithIgnoringCase("RE: Hej", "re:"));
    EXPECT_FALSE(Ascii::startsWithIgnoringCase("R", "re:"));
    EXPECT_EQ(Ascii::toLower('@'), '@');
    EXPECT_EQ(Ascii::toUpper('['), '[');
}

}  // namespace
}  // namespace corvane
