/*
 * Checks the two questions TrackerDetector answers about an image: whether its size or style hides
 * it, and whether it is a tracker. The first table feeds width, height and style to isHidden. The
 * second parses each address and passes it to isTracker with size and style blank, so that host
 * and path alone decide.
 */
#include "Privacy/TrackerDetector.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane {
namespace {

TEST(TrackerDetectorTests, HiddenBySizeAttributesOrStyle)
{
    struct Case {
        const char* width;
        const char* height;
        const char* style;
        bool hidden;
    };
    // The limit lies between 2 and 3 pixels: "1.5" and " 2 " hide, "3" does not. One tiny side is
    // enough, as in 1 by 600. Percentages are not pixels, so "2%" stays visible, and min-width or
    // border-width must not be mistaken for width.
    const std::vector<Case> cases{
        {"1", "", "", true},
        {"1px", "", "", true},
        {" 2 ", "", "", true},
        {"0", "", "", true},
        {"1.5", "", "", true},
        {"\t1PX\t", "", "", true},
        {"3", "", "", false},
        {"100%", "", "", false},
        {"2%", "", "", false},
        {"auto", "", "", false},
        {"1", "600", "", true},
        {"600", "1", "", true},
        {"", "", "width : 1px ; height : 1px", true},
        {"", "", "max-width:2px", true},
        {"", "", "min-width:1px", false},
        {"", "", "opacity:0.0", true},
        {"", "", "opacity:0!important", true},
        {"", "", "opacity:0", true},
        {"", "", "opacity:0.5", false},
        {"", "", "DISPLAY: NONE", true},
        {"", "", "visibility:hidden", true},
        {"", "", "width:300px;height:2.0px", true},
        {"", "", "width:3px", false},
        {"", "", "border-width:1px", false},
        {"", "", "", false},
    };
    for (const Case& item : cases) {
        EXPECT_EQ(TrackerDetector::isHidden(item.width, item.height, item.style), item.hidden)
            << item.width << "|" << item.height << "|" << item.style;
    }
}

TEST(TrackerDetectorTests, KnownHostsAndTrackingPaths)
{
    struct Case {
        const char* url;
        bool tracker;
    };
    const std::vector<Case> cases{
        {"https://mailtrack.io/trace/mail/abc.png", true},
        {"https://us1.list-manage.com/x", true},
        {"https://evillist-manage.com/x", false},  // same letters, no dot boundary
        {"https://tracking.shop.example/x.png", true},
        {"https://img.tracking.shop.example/x.png", true},
        {"https://mytracking.shop.example/x.png", false},
        {"https://email.mg.shop.example/o/abc", true},
        {"https://cdn.example/open.gif", true},
        {"https://cdn.example/news/imp?id=3", true},
        {"https://cdn.example/A/Track/Open?id=1", true},
        {"https://cdn.example/spacer.gif?u=1", true},
        {"https://cdn.example/p%69xel.gif", true},  // the path is decoded before matching
        {"https://cdn.example/images/logo.png", false},
        {"https://cdn.example/imp", false},
    };
    for (const Case& item : cases) {
        const auto url = ParsedURL::parse(item.url);
        // Stops the test on an address that does not parse, since the next line dereferences the
        // result.
        ASSERT_TRUE(url) << item.url;
        EXPECT_EQ(TrackerDetector::isTracker(&*url, "", "", ""), item.tracker) << item.url;
    }
    // With no address to judge, the size still marks a 1 by 1 image as a tracker, while blank
    // attributes give no ground for it.
    EXPECT_TRUE(TrackerDetector::isTracker(nullptr, "1", "1", ""));
    EXPECT_FALSE(TrackerDetector::isTracker(nullptr, "", "", ""));
}

}  // namespace
}  // namespace corvane
