/*
 * Checks with tables how compose text turns into links and which index the list probe picks. The
 * link field judges one whole input and answers with a link, a removal or a refusal, while
 * LinkDetection::find scans running text and returns spans. The two differ on purpose in the
 * tables: a bare example.se is a link in the field but plain text in a sentence.
 */
#include "Compose/FormattingRules.h"
#include "Compose/LinkDetection.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using Kind = FormattingRules::LinkTarget::Kind;

TEST(FormattingRules, LinkFieldText)
{
    struct Case {
        std::string text;
        Kind kind;
        std::string url;
    };
    // Text that is blank after trimming means remove, not invalid. An accepted scheme is kept
    // letter for letter, so MAILTO: stays in capitals.
    const std::vector<Case> cases = {
        {"example.se", Kind::link, "https://example.se"},
        {"  example.se/a?b=1 \n", Kind::link, "https://example.se/a?b=1"},
        {"asa@example.se", Kind::link, "mailto:asa@example.se"},
        {"MAILTO:asa@example.se", Kind::link, "MAILTO:asa@example.se"},
        {"http://example.se", Kind::link, "http://example.se"},
        {"HTTPS://example.se", Kind::link, "HTTPS://example.se"},
        {"ftp://example.se/file", Kind::invalid, ""},
        {"javascript://alert(1)", Kind::invalid, ""},
        {"", Kind::remove, ""},
        {" \t\n", Kind::remove, ""},
    };
    for (const auto& c : cases) {
        const auto target = FormattingRules::linkTarget(c.text);
        EXPECT_EQ(target.kind, c.kind) << c.text;
        EXPECT_EQ(target.url, c.url) << c.text;
    }
}

TEST(FormattingRules, ListProbeLooksAtTheFirstParagraphOrTheLastCharacter)
{
    // An empty text gives 0. In a text of ten, position 10 lies past the last character, so the
    // probe steps back to 9.
    EXPECT_EQ(FormattingRules::listProbe(0, 0), 0u);
    EXPECT_EQ(FormattingRules::listProbe(10, 4), 4u);
    EXPECT_EQ(FormattingRules::listProbe(10, 10), 9u);
}

TEST(LinkDetection, FindsWhatWritersMean)
{
    struct Case {
        std::u16string text;
        std::vector<LinkDetection::Found> found;
    };
    const std::vector<Case> cases = {
        {u"see https://example.se/a?b=1 now", {{4, 24, "https://example.se/a?b=1"}}},
        {u"(http://example.se).", {{1, 17, "http://example.se"}}},
        {u"Visit www.example.se, then", {{6, 14, "https://www.example.se"}}},
        {u"mail asa@example.se.", {{5, 14, "mailto:asa@example.se"}}},
        {u"mailto:bo@example.org", {{0, 21, "mailto:bo@example.org"}}},
        {u"a\u00A0https://x.se\u2029www.y.se",
            {{2, 12, "https://x.se"}, {15, 8, "https://www.y.se"}}},
        // Not links: other schemes, half-typed or plain words, odd addresses, non-ASCII words.
        {u"ftp://example.se javascript:alert(1) www. www.se http:// example.se", {}},
        {u"a@b @example.se asa@ asa@@example.se", {}},
        {u"https://exämple.se", {}},
        {u"", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LinkDetection::find(c.text), c.found) << std::string(c.text.begin(), c.text.end());
    }
}

}  // namespace
}  // namespace corvane
