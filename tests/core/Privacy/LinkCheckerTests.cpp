/*
 * Checks link judgement with tables that pair an address, a link text or a host with the expected
 * result. The order follows a link through the code: safeURL turns the raw address into a usable
 * one or refuses it, shownHost reads the host that the text claims, and check weighs the address
 * against the text and gives a LinkWarning or nothing. The host comparison, the address parsers
 * and WebHost::resolved are also tested by themselves. In the tables std::nullopt stands for a
 * refused address, a text or host that yields nothing, or a link without a warning.
 */
#include "Privacy/LinkChecker.h"
#include "Privacy/WebHost.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace corvane {
namespace {

using Reason = LinkWarning::Reason;

// The rows fix what is repaired and what is refused. Tabs, line breaks and invisible characters
// disappear, even inside the scheme, while a space within the address becomes %20 and other text
// outside ASCII becomes its UTF-8 bytes, so "ü" turns into %C3%BC. Letter case stays as written.
// Addresses without a scheme, web addresses without two slashes and a host, and a percent sign
// with no hex digits after it are refused.
TEST(LinkCheckerTests, SafeURLKeepsUsableAddressesOfAllowedSchemes)
{
    struct Case {
        const char* input;
        std::optional<std::string> expected;
    };
    const std::vector<Case> cases{
        {"https://example.com/a?b=c#d", "https://example.com/a?b=c#d"},
        {"  http://example.com  \n", "http://example.com"}, {"ht\ttp://exa\nmple.com/x", "http://example.com/x"},
        {"ht\xE2\x80\x8Btps://example.com", "https://example.com"},  // zero-width space in the scheme
        {"\xE2\x80\xAEhttps://example.com", "https://example.com"},  // right-to-left override
        {"https://example.com/a file.pdf", "https://example.com/a%20file.pdf"},
        {"https://exämple.com/ü", "https://ex%C3%A4mple.com/%C3%BC"},
        {"mailto:someone@example.com?subject=Hi there", "mailto:someone@example.com?subject=Hi%20there"},
        {"tel:+46 8 123", "tel:+46%208%20123"}, {"HTTPS://EXAMPLE.COM", "HTTPS://EXAMPLE.COM"},
        {"javascript:alert(1)", std::nullopt}, {"JavaScript:alert(1)", std::nullopt},
        {"file:///etc/passwd", std::nullopt}, {"data:text/html,x", std::nullopt}, {"http:/no-host", std::nullopt},
        {"http://", std::nullopt}, {"https:example.com", std::nullopt}, {"//example.com/x", std::nullopt},
        {"/relative", std::nullopt}, {"", std::nullopt}, {" \t ", std::nullopt},
        {"https://example.com/100%", std::nullopt},
        // Hosts the web engine refuses to open.
        {"http://1000.0.0.1/", std::nullopt}, {"http://1.2.3.256/", std::nullopt},
        {"https://evil.example%2Fbank.example/", std::nullopt}, {"https://xn--a.example/", std::nullopt},
        {"https://\xCC\x81"
         "a.example/",
            std::nullopt},                             // a label that begins with a combining mark
        {"https://a\xD7\x90.example/", std::nullopt},  // Latin and Hebrew in one label
    };
    for (const Case& item : cases) {
        const auto url = LinkChecker::safeURL(item.input);
        // Reduces the result to its text, so that one comparison covers both an accepted address
        // and a refusal.
        EXPECT_EQ(url ? std::optional(url->text) : std::nullopt, item.expected) << item.input;
    }
}

TEST(LinkCheckerTests, ShownHostReadsHostsButNotSentencesWordsOrFileNames)
{
    struct Case {
        const char* text;
        std::optional<std::string> expected;
    };
    const std::vector<Case> cases{
        {"www.PayPal.com", "www.paypal.com"},
        {"https://secure.bank.example/login", "secure.bank.example"},
        {"<example.org>", "example.org"},
        {"(example.org)", "example.org"},
        {"[\"example.org\"]", "example.org"},
        {"exämple.se", "exämple.se"},
        {"xn--exmple-cua.com", "xn--exmple-cua.com"},
        {"192.168.1.10", "192.168.1.10"},
        {"Click here", std::nullopt},
        {"example", std::nullopt},
        {"report.pdf", std::nullopt},
        {"Quarterly.XLSX", std::nullopt},
        {"someone@example.com", std::nullopt},
        {"http://user@example.com", "example.com"},
        {"example.c0m", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& item : cases) {
        EXPECT_EQ(LinkChecker::shownHost(item.text), item.expected) << item.text;
    }
}

// The order of the two hosts does not matter, but the match has to begin at a dot:
// "badexample.com" ends in "example.com" without being a child of it, and
// "paypal.com.evil.example" merely starts with the other name.
TEST(LinkCheckerTests, SameSiteIgnoresWwwAndAcceptsParentAndChildDomains)
{
    EXPECT_TRUE(LinkChecker::sameSite("www.example.com", "example.com"));
    EXPECT_TRUE(LinkChecker::sameSite("example.com", "www.example.com"));
    EXPECT_TRUE(LinkChecker::sameSite("example.com", "mail.example.com"));
    EXPECT_TRUE(LinkChecker::sameSite("shop.example.com", "example.com"));
    EXPECT_FALSE(LinkChecker::sameSite("example.com", "badexample.com"));
    EXPECT_FALSE(LinkChecker::sameSite("paypal.com", "paypal.com.evil.example"));
}

TEST(LinkCheckerTests, EmailAddressAndIPAddress)
{
    // Surrounding spaces are dropped and the whole address is put in lower case, so that two
    // spellings can be compared as strings.
    EXPECT_EQ(LinkChecker::emailAddress("  Someone@Example.COM "), "someone@example.com");
    // Each row breaks one rule: there must be exactly one @ with something before it, no space,
    // and a domain with a dot that has text on both sides.
    for (const char* text : {"someone", "a@b", "a@.b", "a@b.", "a b@c.d", "a@b@c.d", "@b.c"}) {
        EXPECT_FALSE(LinkChecker::emailAddress(text)) << text;
    }
    // Whatever the engine must read as an IPv4 address counts, in any notation; a name that ends
    // in a number but is no address (the engine refuses it) counts too.
    for (const char* host : {"10.0.0.1", "2001:db8::1", "10.0.0", "2130706433", "0x7f.1", "0177.0.0.1", "1000.0.0.1",
             "127.0.0.1.", "example.0x1"}) {
        EXPECT_TRUE(LinkChecker::isIPAddress(host)) << host;
    }
    // A number in front is not enough: in "1.example" and "0x7f.example" the last label is a word,
    // so these stay names.
    for (const char* host : {"example.com", "1.example", "0x7f.example", "example.com."}) {
        EXPECT_FALSE(LinkChecker::isIPAddress(host)) << host;
    }
}

TEST(LinkCheckerTests, HostsAreReadAsTheWebEngineResolvesThem)
{
    struct Case {
        const char* host;
        std::optional<std::string> resolved;
    };
    const std::vector<Case> cases{
        {"Example.COM", "example.com"},
        {"ex\xD0\xB0mple.com", "xn--exmple-4nf.com"},  // a Cyrillic "a"
        {"M\xC3\x9CNCHEN.de", "xn--mnchen-3ya.de"},
        {"fa\xC3\x9F.de", "xn--fa-hia.de"},  // not mapped to "fass"
        {"\xEF\xBC\x91\xEF\xBC\x92\xEF\xBC\x97\xE3\x80\x82\xEF\xBC\x90\xE3\x80\x82\xEF\xBC\x90"
         "\xE3\x80\x82\xEF\xBC\x91",
            "127.0.0.1"},  // full-width digits and ideographic full stops
        {"2130706433", "127.0.0.1"},
        {"0x7f.1", "127.0.0.1"},
        {"0X7F.0.0.01", "127.0.0.1"},
        {"0177.0.0.1", "127.0.0.1"},
        {"127.1", "127.0.0.1"},
        {"127.0.0.1.", "127.0.0.1"},
        {"192.168.257", "192.168.1.1"},
        {"0x", "0.0.0.0"},
        {"4294967295", "255.255.255.255"},
        {"4294967296", std::nullopt},
        {"09.1.1.1", std::nullopt},
        {"1.2.3.4.5", std::nullopt},
        {"v1.2", std::nullopt},
        {"under_score.example", "under_score.example"},
        {"-hyphen.example", "-hyphen.example"},
        {"2001:DB8::1", "2001:db8::1"},
        {"a b.example", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& item : cases) {
        EXPECT_EQ(WebHost::resolved(item.host), item.resolved) << item.host;
    }
}

TEST(LinkCheckerTests, CheckGivesTheFirstWarning)
{
    struct Case {
        const char* url;
        const char* text;
        // The values are reason, url, actualHost and shownHost, the last one set just for a
        // mismatch. The url keeps the spelling from safeURL, while actualHost is the resolved
        // host.
        std::optional<LinkWarning> expected;
    };
    const std::vector<Case> cases{
        {"https://example.com/x", "example.com", std::nullopt},
        {"https://www.example.com/x", "example.com", std::nullopt},
        {"https://mail.example.com/x", "www.example.com", std::nullopt},
        {"https://evil.example/x", "www.paypal.com",
            LinkWarning{Reason::textMismatch, "https://evil.example/x", "evil.example", "www.paypal.com"}},
        {"https://evil.example/x", "Log in to your account", std::nullopt},
        {"https://evil.example/x", "invoice.pdf", std::nullopt},
        {"https://xn--pypal-4ve.com/", "Pay now",
            LinkWarning{Reason::punycode, "https://xn--pypal-4ve.com/", "xn--pypal-4ve.com", std::nullopt}},
        {"http://203.0.113.5/login", "Sign in",
            LinkWarning{Reason::ipAddress, "http://203.0.113.5/login", "203.0.113.5", std::nullopt}},
        {"http://[2001:db8::1]/", "here",
            LinkWarning{Reason::ipAddress, "http://[2001:db8::1]/", "2001:db8::1", std::nullopt}},
        // A mismatch takes precedence over punycode and IP addresses.
        {"http://203.0.113.5/", "bank.example",
            LinkWarning{Reason::textMismatch, "http://203.0.113.5/", "203.0.113.5", "bank.example"}},
        {"mailto:ceo@evil.example?subject=x", "ceo@bank.example",
            LinkWarning{
                Reason::textMismatch, "mailto:ceo@evil.example?subject=x", "ceo@evil.example", "ceo@bank.example"}},
        {"mailto:CEO%40Bank.example?body=hi", "ceo@bank.EXAMPLE", std::nullopt},
        {"mailto:ceo@bank.example", "Write to us", std::nullopt},
        {"tel:+4681234", "www.example.com", std::nullopt},
        // A Unicode host is judged in the punycode form the engine opens.
        {"https://ex\xD0\xB0mple.com/", "Pay now",
            LinkWarning{Reason::punycode, "https://ex%D0%B0mple.com/", "xn--exmple-4nf.com", std::nullopt}},
        {"https://ex\xD0\xB0mple.com/", "example.com",
            LinkWarning{
                Reason::textMismatch, "https://ex%D0%B0mple.com/", "xn--exmple-4nf.com", std::string("example.com")}},
        {"https://ex\xC3\xA4mple.se/", "EX\xC3\x84MPLE.se",
            LinkWarning{Reason::punycode, "https://ex%C3%A4mple.se/", "xn--exmple-cua.se", std::nullopt}},
        // IPv4 in every notation the engine reads.
        {"http://2130706433/", "here", LinkWarning{Reason::ipAddress, "http://2130706433/", "127.0.0.1", std::nullopt}},
        {"http://0x7f.1/", "here", LinkWarning{Reason::ipAddress, "http://0x7f.1/", "127.0.0.1", std::nullopt}},
        {"http://0177.0.0.1/", "here", LinkWarning{Reason::ipAddress, "http://0177.0.0.1/", "127.0.0.1", std::nullopt}},
        {"http://127.1/", "here", LinkWarning{Reason::ipAddress, "http://127.1/", "127.0.0.1", std::nullopt}},
        {"http://2130706433/", "127.0.0.1",
            LinkWarning{Reason::ipAddress, "http://2130706433/", "127.0.0.1", std::nullopt}},
        // Numbers and versions in link text are not hosts.
        {"https://shop.example/item", "2.5", std::nullopt},
        {"https://shop.example/item", "v1.2", std::nullopt},
        // A user name in front of the host.
        {"https://www.bank.example%2Flogin@evil.example/", "Log in",
            LinkWarning{
                Reason::userInfo, "https://www.bank.example%2Flogin@evil.example/", "evil.example", std::nullopt}},
        {"https://www.bank.example%2Flogin@evil.example/", "www.bank.example",
            LinkWarning{Reason::textMismatch, "https://www.bank.example%2Flogin@evil.example/", "evil.example",
                std::string("www.bank.example")}},
        {"https://user:pw@shop.example/", "shop.example",
            LinkWarning{Reason::userInfo, "https://user:pw@shop.example/", "shop.example", std::nullopt}},
    };
    for (const Case& item : cases) {
        // check works on what safeURL returns, which is why the expected addresses are
        // percent-encoded, with the Cyrillic letter as %D0%B0. The assertion comes first because
        // url is dereferenced below.
        const auto url = LinkChecker::safeURL(item.url);
        ASSERT_TRUE(url) << item.url;
        EXPECT_EQ(LinkChecker::check(*url, item.text), item.expected) << item.url << " / " << item.text;
    }
}

TEST(LinkCheckerTests, WarningJSONLeavesOutAnAbsentShownHost)
{
    const LinkWarning punycode{Reason::punycode, "https://xn--a-1ga.com/", "xn--a-1ga.com", std::nullopt};
    const nlohmann::json json = punycode.toJSON();
    // The key must be missing altogether: a shownHost of null would make the two objects differ.
    EXPECT_EQ(json,
        nlohmann::json::parse(R"({"reason":"punycode","url":"https://xn--a-1ga.com/","actualHost":"xn--a-1ga.com"})"));
    EXPECT_EQ(LinkWarning::fromJSON(json), punycode);

    const LinkWarning mismatch{Reason::textMismatch, "https://a.example/", "a.example", "b.example"};
    EXPECT_EQ(mismatch.toJSON()["shownHost"], "b.example");
    EXPECT_EQ(LinkWarning::fromJSON(mismatch.toJSON()), mismatch);
    const LinkWarning userInfo{Reason::userInfo, "https://a@b.example/", "b.example", std::nullopt};
    EXPECT_EQ(userInfo.toJSON()["reason"], "userInfo");
    EXPECT_EQ(LinkWarning::fromJSON(userInfo.toJSON()), userInfo);
    // The other required keys are present here, so the unknown reason alone must cause the
    // exception instead of falling back to some default.
    EXPECT_THROW(LinkWarning::fromJSON(nlohmann::json::parse(R"({"reason":"other","url":"u","actualHost":"h"})")),
        nlohmann::json::exception);
}

}  // namespace
}  // namespace corvane
