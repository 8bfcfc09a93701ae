#include "Privacy/LinkChecker.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace corvane {
namespace {

using Reason = LinkWarning::Reason;

TEST(LinkCheckerTests, SafeURLKeepsUsableAddressesOfAllowedSchemes)
{
    struct Case {
        const char* input;
        std::optional<std::string> expected;
    };
    const std::vector<Case> cases{
        {"https://example.com/a?b=c#d", "https://example.com/a?b=c#d"},
        {"  http://example.com  \n", "http://example.com"},
        {"ht\ttp://exa\nmple.com/x", "http://example.com/x"},
        {"ht\xE2\x80\x8Btps://example.com", "https://example.com"},  // zero-width space in the scheme
        {"\xE2\x80\xAEhttps://example.com", "https://example.com"},  // right-to-left override
        {"https://example.com/a file.pdf", "https://example.com/a%20file.pdf"},
        {"https://exämple.com/ü", "https://ex%C3%A4mple.com/%C3%BC"},
        {"mailto:someone@example.com?subject=Hi there", "mailto:someone@example.com?subject=Hi%20there"},
        {"tel:+46 8 123", "tel:+46%208%20123"},
        {"HTTPS://EXAMPLE.COM", "HTTPS://EXAMPLE.COM"},
        {"javascript:alert(1)", std::nullopt},
        {"JavaScript:alert(1)", std::nullopt},
        {"file:///etc/passwd", std::nullopt},
        {"data:text/html,x", std::nullopt},
        {"http:/no-host", std::nullopt},
        {"http://", std::nullopt},
        {"https:example.com", std::nullopt},
        {"//example.com/x", std::nullopt},
        {"/relative", std::nullopt},
        {"", std::nullopt},
        {" \t ", std::nullopt},
        {"https://example.com/100%", std::nullopt},
    };
    for (const Case& item : cases) {
        const auto url = LinkChecker::safeURL(item.input);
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
    EXPECT_EQ(LinkChecker::emailAddress("  Someone@Example.COM "), "someone@example.com");
    for (const char* text : {"someone", "a@b", "a@.b", "a@b.", "a b@c.d", "a@b@c.d", "@b.c"}) {
        EXPECT_FALSE(LinkChecker::emailAddress(text)) << text;
    }
    EXPECT_TRUE(LinkChecker::isIPAddress("10.0.0.1"));
    EXPECT_TRUE(LinkChecker::isIPAddress("2001:db8::1"));
    EXPECT_FALSE(LinkChecker::isIPAddress("10.0.0"));
    EXPECT_FALSE(LinkChecker::isIPAddress("1000.0.0.1"));
    EXPECT_FALSE(LinkChecker::isIPAddress("example.com"));
}

TEST(LinkCheckerTests, CheckGivesTheFirstWarning)
{
    struct Case {
        const char* url;
        const char* text;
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
    };
    for (const Case& item : cases) {
        const auto url = LinkChecker::safeURL(item.url);
        ASSERT_TRUE(url) << item.url;
        EXPECT_EQ(LinkChecker::check(*url, item.text), item.expected) << item.url << " / " << item.text;
    }
}

TEST(LinkCheckerTests, WarningJSONLeavesOutAnAbsentShownHost)
{
    const LinkWarning punycode{Reason::punycode, "https://xn--a-1ga.com/", "xn--a-1ga.com", std::nullopt};
    const nlohmann::json json = punycode.toJSON();
    EXPECT_EQ(json,
        nlohmann::json::parse(R"({"reason":"punycode","url":"https://xn--a-1ga.com/","actualHost":"xn--a-1ga.com"})"));
    EXPECT_EQ(LinkWarning::fromJSON(json), punycode);

    const LinkWarning mismatch{Reason::textMismatch, "https://a.example/", "a.example", "b.example"};
    EXPECT_EQ(mismatch.toJSON()["shownHost"], "b.example");
    EXPECT_EQ(LinkWarning::fromJSON(mismatch.toJSON()), mismatch);
    EXPECT_THROW(LinkWarning::fromJSON(nlohmann::json::parse(R"({"reason":"other","url":"u","actualHost":"h"})")),
        nlohmann::json::exception);
}

}  // namespace
}  // namespace corvane
