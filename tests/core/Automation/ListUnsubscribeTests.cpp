// Reading List-Unsubscribe and List-Unsubscribe-Post: which methods a header offers, and the
// mailto form refused wherever it could carry more than one plain address, subject and body.
#include "Automation/ListUnsubscribe.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace corvane {
namespace {

using Mailto = ListUnsubscribe::Mailto;
using Method = ListUnsubscribe::Method;

constexpr const char* oneClickPost = "List-Unsubscribe=One-Click";

struct ParseCase {
    const char* name;
    std::optional<std::string> header;
    std::optional<std::string> post;
    ListUnsubscribe expected;
    std::optional<Method> preferred;
};

TEST(ListUnsubscribeTest, headersAsTheyComeGiveTheirMethods)
{
    const std::string longPath(ListUnsubscribe::maximumURLLength, 'a');
    const std::vector<ParseCase> cases = {
        {"no header, even with a post value", std::nullopt, oneClickPost, {}, std::nullopt},
        {"mailto then https with one-click", "<mailto:leave@list.example>, <https://list.example/u/1>", oneClickPost,
            {.oneClick = "https://list.example/u/1",
                .mailto = Mailto{.address = "leave@list.example"},
                .web = "https://list.example/u/1"},
            Method::post},
        {"the same without a post value", "<mailto:leave@list.example>, <https://list.example/u/1>", std::nullopt,
            {.mailto = Mailto{.address = "leave@list.example"}, .web = "https://list.example/u/1"}, Method::mailto},
        {"spaces and letter case in the post value", "<https://list.example/u>", " list-UNSUBSCRIBE = One-Click ",
            {.oneClick = "https://list.example/u", .web = "https://list.example/u"}, Method::post},
        {"a tab in the post value", "<https://list.example/u>", "List-Unsubscribe=\tOne-Click",
            {.web = "https://list.example/u"}, Method::url},
        {"http is only a page", "<http://list.example/u>", oneClickPost, {.web = "http://list.example/u"}, Method::url},
        {"two https: the first wins", "<https://a.example/1>,<https://b.example/2>", oneClickPost,
            {.oneClick = "https://a.example/1", .web = "https://a.example/1"}, Method::post},
        {"a URL folded over two lines", "<https://list.example/\r\n  unsubscribe?id=7>", std::nullopt,
            {.web = "https://list.example/unsubscribe?id=7"}, Method::url},
        {"no angle brackets", "https://list.example/u, mailto:leave@list.example", oneClickPost, {}, std::nullopt},
        {"an unclosed bracket ends the scan", "<mailto:leave@list.example>, <https://list.example/u", oneClickPost,
            {.mailto = Mailto{.address = "leave@list.example"}}, Method::mailto},
        {"other schemes and broken URLs are skipped", "<ftp://list.example/u>, <not a url>, <nothing>", std::nullopt,
            {}, std::nullopt},
        {"an unusable mailto lets a later one serve", "<mailto:a@x.example,b@x.example>, <mailto:c@x.example>",
            std::nullopt, {.mailto = Mailto{.address = "c@x.example"}}, Method::mailto},
        {"an over-long URL is skipped", "<https://list.example/" + longPath + ">, <http://list.example/short>",
            oneClickPost, {.web = "http://list.example/short"}, Method::url},
    };
    for (const ParseCase& entry : cases) {
        SCOPED_TRACE(entry.name);
        const ListUnsubscribe parsed = ListUnsubscribe::parse(entry.header, entry.post);
        EXPECT_EQ(parsed, entry.expected);
        EXPECT_EQ(parsed.preferred(), entry.preferred);
        EXPECT_EQ(parsed.isAvailable(), entry.preferred.has_value());
    }
}

struct MailtoCase {
    const char* name;
    std::string candidate;
    std::optional<Mailto> expected;
};

TEST(ListUnsubscribeTest, mailtoGivesOnePlainAddressWithSubjectAndBody)
{
    const std::string longSubject(ListUnsubscribe::maximumSubjectLength + 1, 's');
    const std::string longBody(ListUnsubscribe::maximumBodyLength + 1, 'b');
    const std::string longLocal(65, 'l');
    const std::vector<MailtoCase> cases = {
        {"subject and body", "mailto:leave@list.example?subject=Remove+me&body=Please%20remove%0D%0Ame",
            Mailto{.address = "leave@list.example", .subject = "Remove me", .body = "Please remove\r\nme"}},
        {"the scheme in capitals, keys in any case", "MAILTO:leave@list.example?Subject=a&BODY=b",
            Mailto{.address = "leave@list.example", .subject = "a", .body = "b"}},
        {"an encoded at sign", "mailto:leave%40list.example", Mailto{.address = "leave@list.example"}},
        {"a later key replaces an earlier one; unknown keys and pieces without = are ignored",
            "mailto:leave@list.example?subject=one&cc=boss@x.example&junk&subject=two&&=x&body=",
            Mailto{.address = "leave@list.example", .subject = "two"}},
        {"a list of recipients", "mailto:a@list.example,b@list.example", std::nullopt},
        {"no at sign", "mailto:leave", std::nullopt},
        {"no address at all", "mailto:?subject=x", std::nullopt},
        {"an invalid escape in the address", "mailto:leave%ZZ@list.example", std::nullopt},
        {"an invalid escape in the subject leaves it out", "mailto:leave@list.example?subject=%ZZ",
            Mailto{.address = "leave@list.example"}},
        {"CR LF in the address", "mailto:leave@list.example%0D%0ABcc:all@x.example", std::nullopt},
        {"CR LF in the subject", "mailto:leave@list.example?subject=x%0D%0ABcc:%20all@x.example", std::nullopt},
        {"a NUL in the subject", "mailto:leave@list.example?subject=x%00y", std::nullopt},
        {"DEL in the address", "mailto:lea%7Fve@list.example", std::nullopt},
        {"a display name", "mailto:List%20%3Cleave@list.example%3E", std::nullopt},
        {"two at signs", "mailto:a%40b@list.example", std::nullopt},
        {"an address literal", "mailto:leave@[127.0.0.1]", std::nullopt},
        {"an empty label", "mailto:leave@list..example", std::nullopt},
        {"an over-long local part", "mailto:" + longLocal + "@list.example", std::nullopt},
        {"an over-long subject", "mailto:leave@list.example?subject=" + longSubject, std::nullopt},
        {"an over-long body", "mailto:leave@list.example?body=" + longBody, std::nullopt},
        {"spaces around the address are trimmed", "mailto:%20leave@list.example%09",
            Mailto{.address = "leave@list.example"}},
    };
    for (const MailtoCase& entry : cases) {
        SCOPED_TRACE(entry.name);
        EXPECT_EQ(ListUnsubscribe::parseMailto(entry.candidate), entry.expected);
    }
}

}  // namespace
}  // namespace corvane
