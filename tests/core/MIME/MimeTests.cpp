/*
 * Covers the decoding steps behind readable header and body text: encoded words, quoted-printable,
 * conversion from a charset to UTF-8, subjects reduced to a comparable form, and header parameters
 * in plain and extended form. The tests are tables of exact inputs and results. Common to the
 * decoders is that malformed input never fails: it is kept as written or read with a fallback
 * charset, and the rows fix which of the two applies.
 */
#include "MIME/MIME.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace corvane {
namespace {

struct Case {
    const char* name;
    std::string input;
    std::string expected;
};

TEST(DecodeEncodedWords, DecodesWordsAndTheWhiteSpaceBetweenThem)
{
    const std::vector<Case> cases{
        {"plain text", "Hello world", "Hello world"},
        {"marker without a word", "a =? b ?= c", "a =? b ?= c"},
        {"prefix before first word stays", "Re: =?UTF-8?B?SGFsbG8=?=", "Re: Hallo"},
        {"space between words drops", "=?utf-8?B?SGFsbG8=?= =?utf-8?B?IFbDpHJsZGVu?=", "Hallo Världen"},
        {"folded line between words drops", "=?utf-8?B?YQ==?=\r\n\t=?utf-8?B?Yg==?=", "ab"},
        {"no-break space between words drops", "=?utf-8?B?YQ==?=\xC2\xA0=?utf-8?B?Yg==?=", "ab"},
        {"text between words stays", "=?utf-8?B?YQ==?= and =?utf-8?B?Yg==?=", "a and b"},
        {"text after the last word stays", "=?utf-8?Q?a?= tail", "a tail"},
        {"lower-case encoding letters", "=?utf-8?b?YQ==?==?utf-8?q?b?=", "ab"},
        {"empty base64 text",
            "x=?utf-8?B?"
            "?=y",
            "xy"},
        {"q underscore and hex", "=?ISO-8859-1?Q?Caf=E9_au_lait?=", "Café au lait"},
        {"q encoded underscore stays", "=?utf-8?Q?a=5Fb?=", "a_b"},
        {"q equals before line break is literal", "=?utf-8?Q?a=\r\nb?=", "a=\r\nb"},
        {"unknown charset, valid utf-8", "=?x-unknown?Q?caf=C3=A9?=", "café"},
        {"unknown charset, latin-1 bytes", "=?x-unknown?Q?caf=E9?=", "café"},
        {"language suffix, valid utf-8", "=?utf-8*sv?B?R3LDvMOfZQ==?=", "Grüße"},
        {"language suffix, latin-1 bytes", "=?iso-8859-1*sv?Q?Gr=FC=DFe?=", "Grüße"},
        {"declared charset wins over utf-8", "=?windows-1252?Q?=80?=", "€"},
        {"word starts at the second marker", "=?=?utf-8?Q?x?=", "=?x"},
        {"question mark inside the text", "=?utf-8?Q?a?b?=", "=?utf-8?Q?a?b?="},
        {"unknown encoding letter", "=?utf-8?X?abc?=", "=?utf-8?X?abc?="},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MIME::decodeEncodedWords(c.input), c.expected) << c.name;
    }
}

// Base64 in an encoded word is all or nothing: one bad character or wrong padding leaves the word
// exactly as written, with no partial result.
TEST(DecodeEncodedWords, InvalidBase64StaysAsWritten)
{
    const std::vector<std::string> invalid{
        "=?utf-8?B?YQ?=",        // not a multiple of four
        "=?utf-8?B?Y===?=",      // too much padding
        "=?utf-8?B?YQ==YQ==?=",  // padding before the end
        "=?utf-8?B?YQ=j?=",      // data after padding
        "=?utf-8?B?YQ=!?=",      // outside the alphabet
        "=?utf-8?B?Y Q=?=",      // white space
        "=?utf-8?B?YQ-_?=",      // URL-safe alphabet
    };
    for (const std::string& word : invalid) {
        EXPECT_EQ(MIME::decodeEncodedWords(word), word);
        // The white space before the next word still disappears.
        EXPECT_EQ(MIME::decodeEncodedWords(word + " =?utf-8?B?Yg==?="), word + "b");
        // Dropping the space depends on the form of a word, not on whether its text decodes, so it
        // must also work with the undecodable word second.
        EXPECT_EQ(MIME::decodeEncodedWords("=?utf-8?B?Yg==?= " + word), "b" + word);
    }
}

TEST(DecodeQuotedPrintable, HandlesEscapesAndSoftBreaksPerMode)
{
    // The two results belong to the flag of the decoder: false for a body, true for a header.
    struct QpCase {
        const char* name;
        std::string input;
        std::string body;
        std::string header;
    };
    // Only the body mode removes soft breaks. In "==41" the first equals sign is not followed by
    // two hex digits, so it stays and decoding resumes at the next character, where "=41" gives
    // "A". Underscores stay even in header mode, so turning them into spaces is a separate step
    // for encoded words. The high byte comes out raw, since no charset is applied here.
    const std::vector<QpCase> cases{
        {"hex escape", "a=3Db=3d", "a=b=", "a=b="},
        {"high byte", "=E9", "\xE9", "\xE9"},
        {"soft break LF", "soft=\nbreak", "softbreak", "soft=\nbreak"},
        {"soft break CR LF", "soft=\r\nbreak", "softbreak", "soft=\r\nbreak"},
        {"equals before lone CR", "a=\rb", "a=\rb", "a=\rb"},
        {"one hex digit at the end", "end=A", "end=A", "end=A"},
        {"equals at the end", "end=", "end=", "end="},
        {"non-hex after equals", "=ZZ=4G", "=ZZ=4G", "=ZZ=4G"},
        {"literal equals then escape", "==41", "=A", "=A"},
        {"trailing white space and underscores kept", "a_b  \nc", "a_b  \nc", "a_b  \nc"},
    };
    for (const QpCase& c : cases) {
        EXPECT_EQ(MIME::decodeQuotedPrintable(c.input, false), c.body) << c.name;
        EXPECT_EQ(MIME::decodeQuotedPrintable(c.input, true), c.header) << c.name;
    }
}

TEST(MimeString, UsesTheCharsetThenUtf8ThenLatin1)
{
    struct CharsetCase {
        const char* name;
        std::string bytes;
        std::optional<std::string> charset;
        std::string expected;
    };
    // The declared charset is tried first, then UTF-8, then Latin-1, which accepts every byte. In
    // the surrogate row ED A0 80 is not valid UTF-8, so each byte is read as one Latin-1 character
    // and written as two bytes: C3 AD, C2 A0, C2 80.
    const std::vector<CharsetCase> cases{
        {"absent means utf-8", "caf\xC3\xA9", std::nullopt, "café"},
        {"absent, invalid utf-8", "caf\xE9", std::nullopt, "café"},
        {"quoted and upper case", "\x80", "\"WINDOWS-1252\"", "€"},
        {"spaces around", "\x80", "  windows-1252 ", "€"},
        {"koi8-r", "\xF0\xD2\xC9\xD7\xC5\xD4", "koi8-r", "Привет"},
        {"ascii declared, utf-8 sent", "caf\xC3\xA9", "us-ascii", "café"},
        {"utf-8 declared, latin-1 sent", "caf\xE9", "utf-8", "café"},
        {"unknown name, utf-8 bytes", "caf\xC3\xA9", "x-unknown", "café"},
        {"empty name", "caf\xE9", "", "café"},
        {"utf-8 surrogate is invalid", "\xED\xA0\x80", "utf-8", "\xC3\xAD\xC2\xA0\xC2\x80"},
        {"empty bytes", "", "utf-8", ""},
    };
    for (const CharsetCase& c : cases) {
        // The view points into the string held by the table, which outlives the call. An absent
        // charset must stay absent and not turn into an empty name.
        const std::optional<std::string_view> charset
            = c.charset ? std::optional<std::string_view>(*c.charset) : std::nullopt;
        EXPECT_EQ(MIME::string(c.bytes, charset), c.expected) << c.name;
    }
}

TEST(NormalizedSubject, StripsReplyAndForwardPrefixes)
{
    // Prefixes are removed until none is left, and the rest is lower-cased: "SV: VS: Test" loses
    // "SV:" and then "VS:" and ends as "test". After each removal the whole set of prefixes must
    // be tried again, or "vs: re: x" could keep its "re:". Unlike a list tag, a prefix must stand
    // at the start and have its colon directly after it.
    const std::vector<Case> cases{
        {"nested prefixes", "SV: VS: Test", "test"},
        {"no spaces", "Re:Re:Re: x", "x"},
        {"prefix only", "re: ", ""},
        {"space before colon", "Re : x", "re : x"},
        {"mixed case", "Fwd: RE: Aw: Hello", "hello"},
        {"later prefix before earlier one", "vs: re: x", "x"},
        {"fwd is not fw", "Fwd:Fw: x", "x"},
        {"surrounding spaces and tabs", " \tRe:\tHello  ", "hello"},
        {"no-break space after prefix", "Re:\xC2\xA0x", "x"},
        {"list tag stays", "[list] Re: x", "[list] re: x"},
        {"counter stays", "Re[2]: x", "re[2]: x"},
        {"word without colon", "Refinance", "refinance"},
        {"non-ASCII lower-cased", "VB: ÅSA Ärende", "åsa ärende"},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MIME::normalizedSubject(c.input), c.expected) << c.name;
    }
}

TEST(ParameterValue, ReadsPlainAndRFC2231Forms)
{
    using Parameters = std::vector<MIME::HeaderParameter>;
    // This type hides the outer Case within the test, because here the input is a parameter list
    // and the result may be absent.
    struct Case {
        const char* name;
        Parameters parameters;
        std::optional<std::string> expected;
    };
    // Numbered pieces are joined by number, not by position. A star at the end marks a
    // percent-encoded piece, and the charset stands only in piece zero: "l%C3%A5ng", " om " and
    // "%C3%A5ret.pdf" give "lång om året.pdf". Joining stops at the first missing number, and
    // without piece zero the pieces are ignored in favour of the plain parameter.
    const std::vector<Case> cases{
        {"absent", {{"charset", "utf-8"}}, std::nullopt},
        {"plain, any case", {{"FileName", "a.pdf"}}, "a.pdf"},
        {"extended with charset", {{"filename*", "UTF-8''foto%20r%C3%B6d.png"}}, "foto r\u00f6d.png"},
        {"extended with language and Latin-1", {{"filename*", "iso-8859-1'sv'r%F6d.png"}}, "r\u00f6d.png"},
        {"extended wins over plain", {{"filename", "fallback.png"}, {"filename*", "utf-8''real.png"}}, "real.png"},
        {"pieces in any order, encoded and not",
            {{"filename*1", " om "}, {"filename*0*", "utf-8''l%C3%A5ng"}, {"filename*2*", "%C3%A5ret.pdf"}},
            "l\u00e5ng om \u00e5ret.pdf"},
        {"pieces stop at a gap", {{"filename*0", "a"}, {"filename*2", "c"}}, "a"},
        {"no piece zero falls back to plain", {{"filename*1", "b"}, {"filename", "plain"}}, "plain"},
        {"leading zero is no piece", {{"filename*01", "x"}, {"filename*0", "a"}}, "a"},
        {"a longer name is another parameter", {{"filenames", "x"}}, std::nullopt},
        {"broken percent stays", {{"filename*", "utf-8''100%"}}, "100%"},
        {"no charset quotes: the value as it is", {{"filename*", "a%41"}}, "aA"},
    };
    for (const Case& c : cases) {
        // An absent parameter gives nullopt, which differs from one with an empty value.
        EXPECT_EQ(MIME::parameterValue(c.parameters, "filename"), c.expected) << c.name;
    }
}

}  // namespace
}  // namespace corvane
