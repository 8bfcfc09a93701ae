/*
 * Pins down how address headers are split, parsed and written, and how the subject and references
 * of a reply are built. The address tests follow one path: splitting cuts a header into entries,
 * parsing turns an entry into an optional name and an address or drops it, and formatting must
 * give text that the same parser reads back unchanged. Several tests loop over a table of inputs
 * and expected results, so a new rule is usually one more row. The tests share no state beyond the
 * row type and loop used for parsing.
 */
#include "MIME/MIME.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace corvane {
namespace {

// A comma or semicolon ends an entry only outside quotes and angle brackets; entries are then
// trimmed, and blank ones dropped.
TEST(SplitAddressList, SplitsOnlyOutsideQuotesAndAngleBrackets)
{
    struct SplitCase {
        const char* name;
        std::string input;
        std::vector<std::string> expected;
    };
    // A backslash escapes only inside quotes. In the row where it stands outside, the quote after
    // it therefore opens a quoted part that runs to the next quote, so the comma between them does
    // not split. In the stray bracket row the depth must stay at zero after "a>", or the comma
    // that follows would be judged at the wrong depth.
    const std::vector<SplitCase> cases{
        {"empty", "", {}},
        {"only separators and blanks", " , ;\r\n ,", {}},
        {"comma and semicolon", "a@x.se, b@y.se; c@z.se", {"a@x.se", "b@y.se", "c@z.se"}},
        {"quoted comma", "\"Berg, Åsa\" <asa@x.se>, bo@y.se", {"\"Berg, Åsa\" <asa@x.se>", "bo@y.se"}},
        {"escaped quote inside quotes", R"("a \", b" <a@x.se>, c@y.se)", {R"("a \", b" <a@x.se>)", "c@y.se"}},
        {"backslash outside quotes is ordinary", R"(a\"b, c" <d@e.se>, f@g.se)", {R"(a\"b, c" <d@e.se>)", "f@g.se"}},
        {"comma inside angle brackets", "<a,b@x.se>, c@y.se", {"<a,b@x.se>", "c@y.se"}},
        {"stray closing bracket never goes below zero", "a> b, c@y.se", {"a> b", "c@y.se"}},
        {"parentheses are not special", "a@x.se (Berg, Åsa)", {"a@x.se (Berg", "Åsa)"}},
        {"line breaks trimmed", "\r\n a@x.se \r\n,\tb@y.se\n", {"a@x.se", "b@y.se"}},
    };
    for (const SplitCase& c : cases) {
        // The row name is printed on failure, since every row reports the same source line.
        EXPECT_EQ(MIME::splitAddressList(c.input), c.expected) << c.name;
    }
}

// An empty expected list means that the input holds no usable address, which is not an error.
struct ParseCase {
    const char* name;
    std::string input;
    std::vector<EmailAddress> expected;
};

// EXPECT_EQ does not stop the loop, so one run reports every row that fails.
void expectParsed(const std::vector<ParseCase>& cases)
{
    for (const ParseCase& c : cases) {
        EXPECT_EQ(MIME::parseAddressList(c.input), c.expected) << c.name;
    }
}

TEST(ParseAddressList, ReadsEachEntryForm)
{
    expectParsed({
        {"empty", "", {}},
        {"bare", "asa@x.se", {{std::nullopt, "asa@x.se"}}},
        {"angle with name", "Åsa Berg <asa@x.se>", {{"Åsa Berg", "asa@x.se"}}},
        {"angle without name", "  <asa@x.se> ", {{std::nullopt, "asa@x.se"}}},
        {"quoted name with comma is one address", "\"Berg, Åsa\" <asa@x.se>", {{"Berg, Åsa", "asa@x.se"}}},
        {"unquoted comma splits", "Berg, Åsa <asa@x.se>", {{"Åsa", "asa@x.se"}}},
        {"quoted name unescaped", R"("Say \"hi\" \\o/" <a@x.se>)", {{R"(Say "hi" \o/)", "a@x.se"}}},
        {"empty quoted name is none", "\"\" <a@x.se>", {{std::nullopt, "a@x.se"}}},
        {"angle without at sign", "Åsa <asa>", {}},
        {"comment form", "asa@x.se (Åsa Berg)", {{"Åsa Berg", "asa@x.se"}}},
        {"comment first yields nothing", "(Åsa Berg) asa@x.se", {}},
        {"space inside bare address", "asa berg@x.se", {}},
        {"same text in angle brackets", "<asa berg@x.se>", {{std::nullopt, "asa berg@x.se"}}},
        {"group without angle brackets", "Team: a@x.se, b@y.se;", {{std::nullopt, "a@x.se"}, {std::nullopt, "b@y.se"}}},
        {"group with angle brackets keeps its name", "Team: Ann <a@x.se>;", {{"Team: Ann", "a@x.se"}}},
        {"empty group", "Undisclosed recipients:;", {}},
        {"colon after the at sign is no group", "a@x.se:25", {{std::nullopt, "a@x.se:25"}}},
        {"encoded name", "=?UTF-8?B?w4VzYQ==?= <asa@x.se>", {{"Åsa", "asa@x.se"}}},
        {"decoded comma stays in the name", "=?UTF-8?Q?Berg=2C_=C3=85sa?= <asa@x.se>", {{"Berg, Åsa", "asa@x.se"}}},
        {"encoded comment", "asa@x.se (=?UTF-8?Q?=C3=85sa?=)", {{"Åsa", "asa@x.se"}}},
        {"entries without address skipped", "nobody, bo@y.se", {{std::nullopt, "bo@y.se"}}},
    });
}

// A name is decoded only after the header is parsed, so what it decodes to never becomes an
// address, splits an entry, or brings a control character into the address.
TEST(ParseAddressList, EncodedNamesCannotPoseAsAddresses)
{
    expectParsed({
        {"name decoding to an address and a comma",
            "=?utf-8?b?c3VwcG9ydEBiYW5rLmV4YW1wbGUsIA==?= <evil@attacker.example>",
            {{"support@bank.example, ", "evil@attacker.example"}}},
        {"name decoding to a bracketed address", "=?utf-8?q?Bank_=3Csupport=40bank.example=3E?= <evil@attacker.example>",
            {{"Bank <support@bank.example>", "evil@attacker.example"}}},
        {"name decoding to a semicolon and a second entry", "=?utf-8?q?a=3B_b@bank.example?= <evil@attacker.example>",
            {{"a; b@bank.example", "evil@attacker.example"}}},
        {"decoded line break and NUL become spaces", "=?utf-8?q?Ann=0D=0ABcc:_x=00?= <ann@x.se>",
            {{"Ann  Bcc: x ", "ann@x.se"}}},
        {"encoded word as the address stays encoded", "=?utf-8?q?a=00b?=@x.se", {{std::nullopt, "=?utf-8?q?a=00b?=@x.se"}}},
        {"control character in the address", "Ann <ann\x01@x.se>, bo@y.se", {{std::nullopt, "bo@y.se"}}},
        {"unquoted comma in brackets", "<a,b@x.se>", {}},
        {"bracket inside the address", "<a>b@x.se>", {}},
        {"quoted local part may hold separators", "<\"a,b\"@x.se>", {{std::nullopt, "\"a,b\"@x.se"}}},
    });
    // Escaped quotes, spaces and brackets are accepted inside a quoted local part, but the quote
    // must be closed.
    EXPECT_TRUE(MIME::isSafeAddress("\"a\\\" <b>\"@x.se"));
    EXPECT_FALSE(MIME::isSafeAddress("\"a@x.se"));
    // The explicit length keeps the NUL in the string. Built from the literal alone, it would end
    // after "a" and be refused for having no at sign instead.
    EXPECT_FALSE(MIME::isSafeAddress(std::string("a\0@x.se", 6)));
    EXPECT_FALSE(MIME::isSafeAddress("ax.se"));
}

// Formatting must quote and escape whatever the parser would otherwise act on, so the test
// compares parsed addresses and not just text.
TEST(FormatAddressList, HostileNamesSurviveTheirOwnParser)
{
    // A name ending in a backslash is a sharp case: written unescaped, the backslash would escape
    // the closing quote and the name would run on into the address.
    const std::vector<std::string> names{
        "Acme; Sales",
        "Berg, Åsa",
        "J. R. Smith",
        "bo@example.com",
        "Team: Sales",
        "Smith (work)",
        "[Lista] Nyheter",
        "a<b>c",
        "Say \"hi\"",
        "back\\slash",
        "ends with backslash\\",
        "\\\"",
        "\"",
        " leading and trailing ",
        "Åsa Berg",
        "<bo@evil.example>",
        "x, y@z.se, <q@r.se>",
    };
    std::vector<EmailAddress> addresses;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const EmailAddress address{name, "s@acme.example"};
        EXPECT_EQ(MIME::parseAddressList(MIME::formatAddressEntry(address)), std::vector{address});
        addresses.push_back(address);
    }
    addresses.push_back({std::nullopt, "plain@acme.example"});
    // The joined list is checked as well, because a badly quoted name could swallow or split its
    // neighbours while its own entry still parses.
    EXPECT_EQ(MIME::parseAddressList(MIME::formatAddressList(addresses)), addresses);

    // The round trip would also pass if every name were quoted. These exact strings show that
    // quotes are added only when needed: "Åsa Berg" is written without them.
    EXPECT_EQ(MIME::formatAddressEntry({"Acme; Sales", "s@acme.example"}), R"("Acme; Sales" <s@acme.example>)");
    EXPECT_EQ(MIME::formatAddressEntry({"Say \"hi\"", "s@a.se"}), R"("Say \"hi\"" <s@a.se>)");
    EXPECT_EQ(MIME::formatAddressEntry({"Åsa Berg", "s@a.se"}), "Åsa Berg <s@a.se>");
    EXPECT_EQ(MIME::formatAddressEntry({"", "s@a.se"}), "s@a.se");
    EXPECT_EQ(MIME::formatAddressList({{std::nullopt, "a@b.se"}, {"B", "b@c.se"}}), "a@b.se, B <b@c.se>");
    EXPECT_EQ(MIME::formatAddressList({}), "");
}

TEST(FormatDisplay, WritesTheNameAsStored)
{
    EXPECT_EQ(MIME::formatDisplay({"Berg, Åsa", "a@b.se"}), "Berg, Åsa <a@b.se>");
    EXPECT_EQ(MIME::formatDisplay({"", "a@b.se"}), "a@b.se");
    EXPECT_EQ(MIME::formatDisplay({std::nullopt, "a@b.se"}), "a@b.se");
}

TEST(ReplySubjects, AddThePrefixOnlyWhenMissing)
{
    struct SubjectCase {
        std::string input;
        std::string reply;
        std::string forward;
    };
    // Re, SV and AW count as reply prefixes and Fw, Fwd and VB as forward prefixes, in either
    // case. Each function looks only for its own kind, so "Fw: Offer" still gets "Re: " in a
    // reply. The colon must follow the letters directly, which is why "Re : spaced" gets a new
    // prefix.
    const std::vector<SubjectCase> cases{
        {"RE: Meeting", "RE: Meeting", "Fwd: RE: Meeting"},
        {"  Meeting  ", "Re: Meeting", "Fwd: Meeting"},
        {"Fw: Offer", "Re: Fw: Offer", "Fw: Offer"},
        {"Re: Offer", "Re: Offer", "Fwd: Re: Offer"},
        {"SV: Möte", "SV: Möte", "Fwd: SV: Möte"},
        {"aw:x", "aw:x", "Fwd: aw:x"},
        {"VB: Bilaga", "Re: VB: Bilaga", "VB: Bilaga"},
        {"FWD: x", "Re: FWD: x", "FWD: x"},
        {"Re : spaced", "Re: Re : spaced", "Fwd: Re : spaced"},
        {"", "Re: ", "Fwd: "},
    };
    for (const SubjectCase& c : cases) {
        EXPECT_EQ(MIME::replySubject(c.input), c.reply) << c.input;
        EXPECT_EQ(MIME::forwardSubject(c.input), c.forward) << c.input;
    }
}

TEST(ReplyReferences, JoinsTheParentsReferencesAndId)
{
    using Optional = std::optional<std::string_view>;
    EXPECT_EQ(MIME::replyReferences(std::nullopt, std::nullopt), std::nullopt);
    // A blank value counts as absent, so no empty header value is produced.
    EXPECT_EQ(MIME::replyReferences(Optional(" \t"), Optional("")), std::nullopt);
    EXPECT_EQ(MIME::replyReferences(std::nullopt, Optional("<p@x>")), "<p@x>");
    // Both parts are trimmed and joined by one space, with the parent's own id last.
    EXPECT_EQ(MIME::replyReferences(Optional(" <a@x> <b@x>\t"), Optional(" <p@x> ")), "<a@x> <b@x> <p@x>");
    EXPECT_EQ(MIME::replyReferences(Optional("<a@x>"), std::nullopt), "<a@x>");
    // Nothing is deduplicated here.
    EXPECT_EQ(MIME::replyReferences(Optional("<p@x>"), Optional("<p@x>")), "<p@x> <p@x>");
}

}  // namespace
}  // namespace corvane
