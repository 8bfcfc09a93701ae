/*
 * Checks the conversion between UTF-8 text and the modified UTF-7 of IMAP mailbox names. One table
 * runs through both encode and decode. A second runs through decode alone, since its encoded forms
 * are not what encode would write, and a third lists malformed input that decode must return
 * unchanged. The last check covers encoding bytes that are not UTF-8.
 */
#include "Folders/ModifiedUTF7.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane {
namespace {

struct Pair {
    const char* label;
    // A std::string carries its length, so the NUL row reaches encode as one byte and not as empty
    // text.
    std::string text;
    std::string encoded;
};

// Each row holds in both directions.
const std::vector<Pair> pairs = {
    {"umlaut", "Entw\u00fcrfe", "Entw&APw-rfe"},
    {"ampersand", "a&b", "a&-b"},
    {"lone ampersand", "&", "&-"},
    {"comma for slash", "\u53f0\u5317", "&U,BTFw-"},
    {"surrogate pair", "\U0001F600", "&2D3eAA-"},
    {"tab", "\t", "&AAk-"},
    {"NUL", std::string(1, '\0'), "&AAA-"},
    {"DEL", "\x7f", "&AH8-"},
    {"empty", "", ""},
    {"leading run", "\u00dcber", "&ANw-ber"},
    {"separate runs", "\u00e4 b \u00f6", "&AOQ- b &APY-"},
    {"one run across planes", "\U0001F600\u53f0", "&2D3eAFPw-"},
    {"family with joiners", "\U0001F468\u200D\U0001F469\u200D\U0001F467", "&2D3caCAN2D3caSAN2D3cZw-"},
    {"RFC example", "~peter/mail/\u53f0\u5317/\u65e5\u672c\u8a9e", "~peter/mail/&U,BTFw-/&ZeVnLIqe-"},
    {"ampersand beside a run", "Skr\u00e4ppost & Co", "Skr&AOQ-ppost &- Co"},
};

TEST(ModifiedUTF7, EncodesAndDecodesEachPair)
{
    for (const auto& pair : pairs) {
        SCOPED_TRACE(pair.label);
        EXPECT_EQ(ModifiedUTF7::encode(pair.text), pair.encoded);
        EXPECT_EQ(ModifiedUTF7::decode(pair.encoded), pair.text);
    }
}

TEST(ModifiedUTF7, DecodesWhatNoEncoderWrites)
{
    // "&2D0-" holds D83D and "&3gA-" holds DE00. In one run they would form U+1F600, but the end
    // of a run breaks the pair, so each half decodes to U+FFFD.
    const std::vector<Pair> cases = {
        {"printable ASCII in a run", "a", "&AGE-"},
        {"unpaired high surrogate", "\uFFFD", "&2D0-"},
        {"unpaired low surrogate before a letter", "\uFFFDa", "&3gAAYQ-"},
        {"surrogate halves in separate runs", "\uFFFD\uFFFD", "&2D0-&3gA-"},
        {"raw UTF-8 passes through", "\u00dcberl\u00e4", "\u00dcberl&AOQ-"},
        {"ampersand without a closing dash", "\tx&Jjo", "&AAk-x&Jjo"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.label);
        EXPECT_EQ(ModifiedUTF7::decode(row.encoded), row.text);
    }
}

TEST(ModifiedUTF7, LeavesMalformedInputWhole)
{
    const std::vector<std::string> unchanged = {
        "&Jjo",            // no closing dash
        "a&Jjo!-b",        // "!" is outside the alphabet
        "&AA-",            // one byte: not a UTF-16 code unit
        "&AAAAA-",         // length 4n+1 cannot be base64
        "&A=AA-",          // padding before the end
        "&U/BTFw-",        // standard "/" instead of ","
        "&AOQ-&A!-",       // a good run does not make a later bad one half-decoded
        "&AOQ- &\u00e4-",  // non-ASCII inside a run
    };
    for (const auto& text : unchanged) {
        SCOPED_TRACE(text);
        EXPECT_EQ(ModifiedUTF7::decode(text), text);
    }
}

TEST(ModifiedUTF7, EncodesIllFormedUtf8AsReplacementCharacter)
{
    // U+FFFD becomes "&,,0-"; the second dash is the one from the text. It also ends the hex
    // escape, which would otherwise take the "b" as another digit.
    EXPECT_EQ(ModifiedUTF7::encode("a\xff-b"), "a&,,0--b");
}

}  // namespace
}  // namespace corvane
