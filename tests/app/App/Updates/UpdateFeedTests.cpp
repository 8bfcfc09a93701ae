/*
 * Pins down how an update feed is located and how its reply is judged. One group of cases turns a
 * host into a feed address or into nothing; the others hand evaluate an HTTP status, a body and
 * the running version, and compare the outcome, version and link it returns. Nothing goes over the
 * network: the bodies come from feed, which wraps item XML in a complete channel.
 */
#include "App/Updates/UpdateFeed.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace corvane {
namespace {

using Outcome = UpdateFeed::CheckResult::Outcome;

TEST(UpdateFeedTest, AddressIsTheAppcastPathOverHttpsOnAValidHost)
{
    // Ports 0 and 65536 lie just outside the range 1 to 65535. A path, user or query is refused
    // outright, not stripped, so the host cannot change which page is fetched.
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"updates.corvane.app", "https://updates.corvane.app/updates/appcast.xml"},
        {"127.0.0.1:8443", "https://127.0.0.1:8443/updates/appcast.xml"},
        {"", std::nullopt},
        {"host/path", std::nullopt},
        {"user@host", std::nullopt},
        {"host:0", std::nullopt},
        {"host:65536", std::nullopt},
        {"host:", std::nullopt},
        {"-host.example", std::nullopt},
        {"host..example", std::nullopt},
        {"host.example?x=1", std::nullopt},
    };
    for (const auto& [host, address] : cases) {
        EXPECT_EQ(UpdateFeed::address(host), address) << host;
    }
}

// Both arguments go in unescaped, so callers must pass well-formed XML. The root declares the
// sparkle prefix that items use.
std::string feed(const std::string& items, const std::string& channelLink = "https://corvane.app/")
{
    // The raw string starts directly with the XML declaration, since XML allows nothing before it,
    // not even a newline.
    return R"(<?xml version="1.0" encoding="utf-8"?>
<rss version="2.0" xmlns:sparkle="http://www.andymatuschak.org/xml-namespaces/sparkle">
  <channel>
    <title>Corvane</title>
    <link>)"
        + channelLink + "</link>\n" + items + "  </channel>\n</rss>\n";
}

TEST(UpdateFeedTest, NewestLaterVersionOfTheDefaultChannelIsOffered)
{
    // The highest version, 0.5.0b1, names a channel and so is passed over. The spaces around 0.4.0
    // must be trimmed, and the item without a version is skipped without failing the feed.
    const std::string body = feed(R"(
    <item>
      <title>Corvane 0.3.0</title>
      <sparkle:version>0.3.0</sparkle:version>
      <link>https://corvane.app/releases/0.3.0</link>
      <enclosure url="https://corvane.app/Corvane-0.3.0.zip" length="1" type="application/octet-stream"/>
    </item>
    <item>
      <title>Corvane 0.5.0 beta</title>
      <sparkle:version>0.5.0b1</sparkle:version>
      <sparkle:channel>beta</sparkle:channel>
    </item>
    <item>
      <title>Corvane 0.4</title>
      <sparkle:version> 0.4.0 </sparkle:version>
      <sparkle:shortVersionString>0.4</sparkle:shortVersionString>
      <sparkle:releaseNotesLink>https://corvane.app/notes/0.4.html</sparkle:releaseNotesLink>
    </item>
    <item><title>No version</title></item>
)");
    // 0.3.0 and 0.4.0 are both later than 0.1.0, and 0.4.0 wins. The result shows the short
    // version string, 0.4, and the release notes page.
    EXPECT_EQ(UpdateFeed::evaluate(200, body, "0.1.0"),
        (UpdateFeed::CheckResult{Outcome::newerVersion, "0.4", "https://corvane.app/notes/0.4.html"}));
    EXPECT_EQ(UpdateFeed::evaluate(200, body, "0.4.0").outcome, Outcome::upToDate);
    EXPECT_EQ(UpdateFeed::evaluate(200, body, "0.4.1").outcome, Outcome::upToDate);
}

TEST(UpdateFeedTest, VersionsOnTheEnclosureServeOlderFeeds)
{
    // The item has no page of its own, so the channel's link is expected and not the enclosure's
    // URL.
    const std::string body = feed(R"(
    <item>
      <enclosure url="https://corvane.app/Corvane.zip" sparkle:version="2.1.0" sparkle:shortVersionString="2.1"/>
    </item>
)");
    EXPECT_EQ(UpdateFeed::evaluate(200, body, "2.0"),
        (UpdateFeed::CheckResult{Outcome::newerVersion, "2.1", "https://corvane.app/"}));
}

TEST(UpdateFeedTest, OnlyAnHttpsPageIsEverOfferedAsTheLink)
{
    // Version 9 against 1 is newer in every call, so only the two links decide the result.
    const auto linkFor = [](const std::string& itemLink, const std::string& channelLink) {
        return UpdateFeed::evaluate(200,
            feed("<item><sparkle:version>9</sparkle:version><link>" + itemLink + "</link></item>", channelLink), "1")
            .link;
    };
    EXPECT_EQ(linkFor("https://corvane.app/9", "https://corvane.app/"), "https://corvane.app/9");
    // A page that is not https gives way to the next one; the download itself is never offered.
    EXPECT_EQ(linkFor("http://corvane.app/9", "https://corvane.app/"), "https://corvane.app/");
    EXPECT_EQ(linkFor("javascript:alert(1)", "file:///etc/passwd"), std::nullopt);
    EXPECT_EQ(linkFor("", ""), std::nullopt);
}

TEST(UpdateFeedTest, AnythingButAFeedFailsTheCheck)
{
    // The 404 row carries a valid, newer item, so the status alone must fail it. The last row is a
    // whole feed followed by a second root element, which is not well-formed XML.
    const std::pair<int, std::string> cases[] = {
        {404, feed("<item><sparkle:version>9</sparkle:version></item>")},
        {500, ""},
        {200, ""},
        {200, "<html><body>Not here</body></html>"},
        {200, "<rss><channel><item><sparkle:version>9"},
        {200, feed("<item><sparkle:version>9</sparkle:version></item>") + "<rss/>"},
    };
    for (const auto& [status, body] : cases) {
        EXPECT_EQ(UpdateFeed::evaluate(status, body, "1.0").outcome, Outcome::failed) << status << " " << body;
    }
    // An empty feed is a feed: there is nothing newer.
    EXPECT_EQ(UpdateFeed::evaluate(200, feed(""), "1.0").outcome, Outcome::upToDate);
}

}  // namespace
}  // namespace corvane
