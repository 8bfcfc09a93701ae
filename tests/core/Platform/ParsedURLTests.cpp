/*
 * Checks how ParsedURL::parse splits a URL into its parts and what it refuses, and how
 * PercentEncoding writes and reads escapes. An absent host or user-info is told apart from an
 * empty one, while a missing scheme reads as an empty string.
 */
#include "Platform/ParsedURL.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(ParsedURLTests, ReadsTheParts)
{
    // "%41" is "A", so the host reads "ExAmple.COM": its escape is decoded and its case kept,
    // while "%20" in the path stays as written. The second "?" is part of the query, because the
    // first one already started it.
    const auto url = ParsedURL::parse("HTTPS://user:pw@Ex%41mple.COM:8080/a/b%20c?q=1&r=/x?#frag");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->scheme, "HTTPS");
    EXPECT_EQ(url->host, "ExAmple.COM");
    EXPECT_EQ(url->userInfo, "user:pw");
    EXPECT_EQ(url->port, "8080");
    EXPECT_EQ(url->path, "/a/b%20c");
    EXPECT_EQ(url->query, "q=1&r=/x?");
    EXPECT_EQ(url->fragment, "frag");
    EXPECT_EQ(url->text, "HTTPS://user:pw@Ex%41mple.COM:8080/a/b%20c?q=1&r=/x?#frag");

    const auto ipv6 = ParsedURL::parse("http://[2001:db8::1]:80/");
    ASSERT_TRUE(ipv6);
    EXPECT_EQ(ipv6->host, "2001:db8::1");
    EXPECT_EQ(ipv6->port, "80");
    EXPECT_FALSE(ipv6->userInfo);

    // The user-info stays as written: its escapes never turn into delimiters.
    const auto hidden = ParsedURL::parse("https://www.bank.example%2Flogin@evil.example/");
    ASSERT_TRUE(hidden);
    EXPECT_EQ(hidden->userInfo, "www.bank.example%2Flogin");
    EXPECT_EQ(hidden->host, "evil.example");
    EXPECT_EQ(ParsedURL::parse("http://@a.example")->userInfo, "");

    const auto mail = ParsedURL::parse("mailto:a@b.example?subject=x");
    ASSERT_TRUE(mail);
    EXPECT_EQ(mail->scheme, "mailto");
    // Without "//" there is no authority, so the "@" is ordinary path text.
    EXPECT_FALSE(mail->host);
    EXPECT_EQ(mail->path, "a@b.example");

    const auto relative = ParsedURL::parse("/path?x#y");
    ASSERT_TRUE(relative);
    EXPECT_EQ(relative->scheme, "");
}

TEST(ParsedURLTests, RefusesWhatIsOutsideTheSyntax)
{
    for (const char* text : {"http://a b/", "http://a/\"", "http://a/<x>", "http://a\\b/", "http://a/%zz",
             "http://a/%4", "http://a/b#c#d", "http://a@b@c/", "http://[::1/", "http://a:80x/", "1http://a/",
             "ht tp://a/", "http://exämple.com/", "http://a/{b}", "http://a/b|c"}) {
        EXPECT_FALSE(ParsedURL::parse(text)) << text;
    }
}

TEST(ParsedURLTests, PercentEncodingRoundTrips)
{
    // The predicate names the characters that stay. Others are escaped as UTF-8 bytes, so "/"
    // gives one escape and "ä" two.
    const auto keepLetters = [](char32_t c) { return (c >= 'a' && c <= 'z'); };
    EXPECT_EQ(PercentEncoding::encode("ab c/ä", keepLetters), "ab%20c%2F%C3%A4");
    EXPECT_EQ(PercentEncoding::decode("ab%20c%2F%C3%A4"), "ab c/ä");
    EXPECT_FALSE(PercentEncoding::decode("%C3"));  // not UTF-8
    EXPECT_FALSE(PercentEncoding::decode("100%"));
    EXPECT_FALSE(PercentEncoding::decode("%g0"));
}

}  // namespace
}  // namespace corvane
