/*
 * Runs a table of byte strings and charset names through TextCodec::decode and compares the UTF-8
 * result. Malformed bytes and unusable names both give nullopt, never a partly decoded text.
 */
#include "Platform/TextCodec.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace corvane {
namespace {

TEST(TextCodec, DecodesStrictlyAndKnowsOnlyCharsetNames)
{
    struct Case {
        const char* name;
        std::string bytes;
        std::string charset;
        std::optional<std::string> expected;
    };
    // The bytes 00 D8 are 0xD800 in little-endian order, a high surrogate, and the "A" after it
    // cannot complete the pair. That string needs its explicit length 4 because it contains nulls.
    // Empty input is valid and gives an empty string, not nullopt.
    const std::vector<Case> cases{
        {"latin-1", "caf\xE9", "iso-8859-1", "café"},
        {"alias", "caf\xE9", "latin1", "café"},
        {"windows-1252 euro", "\x80", "windows-1252", "€"},
        {"koi8-r", "\xF0\xD2\xC9\xD7\xC5\xD4", "KOI8-R", "Привет"},
        {"empty bytes", "", "utf-8", ""},
        {"invalid utf-8", "caf\xE9", "utf-8", std::nullopt},
        {"truncated utf-8", "caf\xC3", "utf-8", std::nullopt},
        {"encoded surrogate", "\xED\xA0\x80", "utf-8", std::nullopt},
        {"high byte in ascii", "caf\xE9", "us-ascii", std::nullopt},
        {"lone utf-16 surrogate", std::string("\x00\xD8\x41\x00", 4), "utf-16le", std::nullopt},
        {"unknown name", "abc", "x-unknown", std::nullopt},
        {"language suffix", "abc", "utf-8*sv", std::nullopt},
        // ICU would open its default converter, or read the part after a comma as options.
        {"empty name", "abc", "", std::nullopt},
        {"options syntax", "\xB0", "iso-8859-5,version=1", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TextCodec::decode(c.bytes, c.charset), c.expected) << c.name;
    }
}

}  // namespace
}  // namespace corvane
