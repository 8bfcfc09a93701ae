// Walking a body in parts side by side must leave the tree and the findings of one walk.
#include "Privacy/HTMLSanitizer.h"

#include "HTML/HTMLDocument.h"
#include "HTML/HTMLSerializer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane::HTMLSanitizer {
namespace {

// One item of a newsletter, with something for each rule: a link whose text names another host,
// a tracking pixel, an inline part, a remote image, colours, wrappers, removed elements and a
// comment. Each mentions `index`, so that findings out of order show.
std::string item(int index)
{
    const std::string n = std::to_string(index);
    return "<table><tbody><tr><td style=\"color:#333\"><p>Story " + n + " <!-- note -->" + "<a href=\"https://news" + n
        + ".example.com/read\">https://bank" + n + ".example.org</a> " + "<a href=\"mailto:desk" + n
        + "@example.com\" target=\"_blank\">write</a></p>" + "<img src=\"https://px" + n
        + ".example.net/open.gif\" width=\"1\" height=\"1\">" + "<img src=\"cid:part" + n
        + "@example.com\" alt=\"\"><img src=\"https://img.example.net/" + n + ".png\">"
        + "<form action=\"https://evil.example\"><label>Name <input name=\"q\"></label><button>Go</button></form>"
        + "<script>alert(" + n + ")</script><o:p>office</o:p><font color=\"red\">" + n + "</font>"
        + "</td></tr></tbody></table>";
}

std::string items(int count)
{
    std::string html;
    for (int index = 0; index < count; ++index) {
        html += item(index);
    }
    return html;
}

// What one run leaves behind. body and written come from the same tree by two routes: body by
// serialising it whole, written by joining it with the pieces walkInParts handed back, so both
// must come out the same.
struct Walked {
    std::string body;
    // The body written with the subtrees the walk in parts wrote apart.
    std::string written;
    State state;
};

// parts chooses the route: 0 takes the plain walk, which is the reference, and a positive number
// goes to walkInParts. The html is parsed afresh on each call because a walk changes the tree in
// place.
Walked walked(const std::string& html, int parts)
{
    const std::unique_ptr<HTMLDocument> document = HTMLDocument::parse(html);
    // A reference into the tree that document owns, so document must live until both
    // serialisations are done.
    HTMLNode& body = *document->body();
    Walked result;
    std::vector<HTMLSerializer::WrittenApart> apart;
    if (parts == 0) {
        walk(body, result.state);
    } else {
        // The cast needs a positive count, as a negative one would turn into a huge std::size_t.
        apart = walkInParts(body, result.state, static_cast<std::size_t>(parts));
    }
    result.body = HTMLSerializer::outerHTML(body);
    HTMLSerializer::appendOuterHTML(result.written, body, apart);
    return result;
}

TEST(HTMLSanitizerWalkTest, WalkingInPartsLeavesTheTreeAndFindingsOfOneWalk)
{
    const struct {
        const char* shape;
        std::string html;
        // How many items html holds, and so how many trackers to expect, since each item has one
        // pixel: the uneven nesting has 3 + 50 + 7 = 60.
        int items;
    } documents[] = {
        {"items side by side", "<body bgcolor=\"white\">" + items(60) + "</body>", 60},
        {"items in one wrapper", "<body><table><tr><td><div>" + items(60) + "</div></td></tr></table></body>", 60},
        {"a wrapper to unwrap around all",
            "<body><form><center>" + items(30) + "</center>" + items(30) + "</form></body>", 60},
        {"a link around all", "<body><a href=\"https://shop.example.com/\"><div>" + items(40) + "</div></a></body>",
            40},
        {"nested unevenly", "<body><div>" + items(3) + "<div>" + items(50) + "</div></div>" + items(7) + "</body>", 60},
        {"fewer nodes than parts", "<body><p>Hi<!-- x --></p></body>", 0},
        {"an empty body", "<body></body>", 0},
    };
    for (const auto& document : documents) {
        const Walked once = walked(document.html, 0);
        // Every item's pixel is found, so the fixture exercises the rules.
        ASSERT_EQ(once.state.trackersBlocked, document.items) << document.shape;
        // The larger counts exceed what the smallest documents can fill: the one with a single
        // paragraph has that element, its text and a comment, which is fewer than 7.
        for (const int parts : {1, 2, 3, 4, 7}) {
            SCOPED_TRACE(std::string(document.shape) + ", " + std::to_string(parts) + " parts");
            const Walked inParts = walked(document.html, parts);
            EXPECT_EQ(inParts.body, once.body);
            EXPECT_EQ(inParts.written, once.body);
            EXPECT_EQ(inParts.state.trackersBlocked, once.state.trackersBlocked);
            EXPECT_EQ(inParts.state.trackerHosts, once.state.trackerHosts);
            EXPECT_EQ(inParts.state.remoteBlocked, once.state.remoteBlocked);
            EXPECT_EQ(inParts.state.linkWarnings, once.state.linkWarnings);
            EXPECT_EQ(inParts.state.contentIds, once.state.contentIds);
            EXPECT_EQ(inParts.state.explicitColors, once.state.explicitColors);
        }
    }
}

TEST(HTMLSanitizerWalkTest, ALargeMessageIsSanitisedAsItsWalkAloneWould)
{
    const std::string html = "<html><head><style>p{color:red}</style></head><body>" + items(800) + "</body></html>";
    // Guards the size of the fixture: if the threshold rose above what 800 items give, the test
    // would no longer be about a large message.
    ASSERT_GE(HTMLDocument::parse(html)->nodeCount(), nodesToWalkInParts);
    for (const bool allowRemote : {false, true}) {
        SCOPED_TRACE(allowRemote ? "remote allowed" : "remote blocked");
        const SanitizedHTML sanitized = sanitize(html, allowRemote);
        // A second parse gives the plain walk a tree of its own, untouched by sanitize, which got
        // only the text.
        const std::unique_ptr<HTMLDocument> document = HTMLDocument::parse(html);
        State state;
        // Has to be set before the walk, which receives the setting through the state and not as
        // an argument.
        state.allowRemoteImages = allowRemote;
        walk(*document->body(), state);
        // The sanitised text is a whole document with a head, so the walked body is searched for
        // inside it rather than compared with it.
        EXPECT_NE(sanitized.html.find(HTMLSerializer::outerHTML(*document->body())), std::string::npos);
        EXPECT_EQ(sanitized.trackersBlocked, state.trackersBlocked);
        EXPECT_EQ(sanitized.remoteBlocked, state.remoteBlocked);
        EXPECT_EQ(sanitized.linkWarnings, state.linkWarnings);
        // One pixel per item, and the same number in both rounds: trackers count as blocked even
        // when remote images are allowed.
        EXPECT_EQ(sanitized.trackersBlocked, 800);
    }
}

}  // namespace
}  // namespace corvane::HTMLSanitizer
