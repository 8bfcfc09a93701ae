#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The update feed: an appcast (RSS with the Sparkle namespace) at "/updates/appcast.xml" on the
// maker's update host. It is only read to tell the user that a newer version exists; nothing it
// names is ever downloaded or run.
namespace corvane::UpdateFeed {

inline constexpr std::string_view path = "/updates/appcast.xml";

// "https://HOST/updates/appcast.xml"; none for an empty host or anything but a host name or
// address with an optional port.
std::optional<std::string> address(std::string_view host);

struct Item {
    // sparkle:version, the version compared with this build's.
    std::string version;
    // sparkle:shortVersionString, or empty.
    std::string displayVersion;
    // The item's link and release-notes link as written, or empty.
    std::string link;
    std::string releaseNotesLink;
};

struct Feed {
    // The channel's link, or empty.
    std::string link;
    // Items of the default channel that name a version, in feed order; items of other channels
    // (betas) are left out.
    std::vector<Item> items;
};

// None when `xml` is not a well-formed RSS document.
std::optional<Feed> parse(std::string_view xml);

struct CheckResult {
    // noUpdateHost: this build names no update feed, so it cannot tell (its package manager can).
    enum class Outcome { newerVersion, upToDate, failed, noUpdateHost };

    Outcome outcome = Outcome::failed;
    // For newerVersion: the version to show.
    std::string version;
    // For newerVersion: an https page about it, when the feed names one.
    std::optional<std::string> link;

    friend bool operator==(const CheckResult&, const CheckResult&) = default;
};

// What a fetched feed says about `currentVersion`: the newest listed version when it is later,
// up to date when none is, failed for an HTTP status other than 200 or a body that is no feed.
CheckResult evaluate(int status, std::string_view body, std::string_view currentVersion);

}  // namespace corvane::UpdateFeed
