#include "HTML/HTMLTagScan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane {
namespace {

TEST(HTMLTagScanTests, CountsTheAttributesOfTheLargestTag)
{
    struct Case {
        std::string html;
        std::size_t most;
    };
    const std::vector<Case> cases{
        {"", 0},
        {"text only > here", 0},
        {"<p>", 0},
        {"<p a b=1 c='2' d=\"3\"e>", 5},
        {"<p a=\"1\"b='2'c>", 3},  // no space is needed after a quoted value
        {"<p a=\"x>y\" b>", 2},    // ">" inside quotes does not end the tag
        {"<p a=1/b>", 1},          // "/" inside an unquoted value
        {"<p/a/b//c>", 3},
        {"<p ==a>", 1},
        {"</p a b c>", 3},  // the parser reads attributes of end tags too
        {"<p a b><q c>", 2},
        {"<p a b", 2},  // cut off: the parser has compared them all the same
        {"< p a b c><!p a b c><?p a b c>", 0},
        // Comments, quotes and CDATA sections hide no tag from the count.
        {"<!-- <x a=\" --><p a b c>", 3},
        {"<svg><![CDATA[ > <x a=\" ]]></svg><p a b c d>", 4},
        {"<script>if (a<b) x = \"</script><p a b c>", 3},
        // What looks like a tag inside a value counts too: the figure is an upper bound.
        {"<p title=\"<q x y z>\" a>", 3},
        {"<p title='<q x y z>' a>", 3},
        {"<p title='<q x=\"' a b c d>\" y>", 5},  // each reading keeps its own quotes
        {"<p a<b c d><e f>", 3},
        {"<p a='x\"y' b=\"x'y\" c>", 3},
    };
    for (const Case& item : cases) {
        EXPECT_EQ(HTMLTagScan::mostAttributesInOneTag(item.html), item.most) << item.html;
    }
}

}  // namespace
}  // namespace corvane
