/*
 * Feeds markup to HTMLSanitizer and compares the result with exact expected text, so that a change
 * in what is removed, unwrapped or rewritten shows up as a failed comparison. Some tests go
 * through sanitize and look at the body, the second style element, the colour mode, the counters
 * and the link warnings. Others call one step directly: the depth estimate, the value check, the
 * CSS rules, the resource rewriting or the PrivacyText helpers. Steps that count or collect do so
 * in a State object passed from call to call, so a test chooses between a fresh State and a shared
 * one.
 */
#include "Privacy/HTMLSanitizer.h"

#include "HTML/HTMLDocument.h"
#include "Privacy/PrivacyText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane {
namespace {

using namespace std::string_literals;

using Failure = HTMLSanitizer::Failure;
using ColorMode = SanitizedHTML::ColorMode;

// Cuts the body element out of the written document: it starts after "</head>", 7 characters, and
// stops before the closing "</html>", also 7. It relies on the output ending exactly there, with
// nothing after the closing tag.
std::string bodyOf(const SanitizedHTML& result)
{
    const std::size_t start = result.html.find("</head>") + 7;
    return result.html.substr(start, result.html.size() - start - 7);
}

// The written head holds two adjacent style elements, and the message's own CSS is in the second.
// The marker "</style><style>" is 8 + 7 = 15 characters, so the text begins 15 after its start.
std::string secondStyle(const SanitizedHTML& result)
{
    const std::size_t start = result.html.find("</style><style>") + 15;
    return result.html.substr(start, result.html.find("</style></head>") - start);
}

// Gives the kind of the Failure that sanitize throws. The value returned when nothing was thrown
// is itself a real kind, so it is the recorded test failure that keeps a test expecting unparsable
// from passing by accident.
Failure::Case failureOf(const std::string& html)
{
    try {
        HTMLSanitizer::sanitize(html, false);
    } catch (const Failure& failure) {
        return failure.kind();
    }
    ADD_FAILURE() << "no failure";
    return Failure::Case::unparsable;
}

std::string repeated(std::string_view unit, int count)
{
    std::string text;
    for (int index = 0; index < count; ++index) {
        text += unit;
    }
    return text;
}

TEST(HTMLSanitizerTests, SizeLimitIsCheckedOnTheBytes)
{
    // "<p>" takes 3 bytes, which brings the text to exactly the limit. The limit is inclusive:
    // 3,000,000 bytes pass and the one pushed below tips it over.
    std::string html = "<p>" + std::string(HTMLSanitizer::maxInputBytes - 3, 'a');
    ASSERT_EQ(html.size(), 3'000'000u);
    EXPECT_NO_THROW(HTMLSanitizer::sanitize(html, false));
    html.push_back('a');
    EXPECT_EQ(failureOf(html), Failure::Case::tooLarge);
}

TEST(HTMLSanitizerTests, DepthEstimateFollowsOpenElements)
{
    struct Case {
        std::string html;
        std::size_t depth;
    };
    // The estimate is the peak number of open elements, not the number open at the end:
    // "<div><div></div></div>" closes everything and still gives 2. Void elements such as br, img
    // and hr add nothing, and a "<" opens a tag only when a letter follows at once.
    const std::vector<Case> cases{
        {"", 0}, {"<div><div></div></div>", 2}, {repeated("<br>", 5000) + "<img><hr/>", 0},
        {"</div></p></span><div>", 1}, {"<div></span><div></span>", 2},  // unmatched end tags close nothing
        {"<div><p><b></div><i>", 3},                                     // an end tag closes what was opened after it
        {"<DIV><Span></SPAN></Div><a", 2},                               // names in any case; a name may run to the end
        {"< div><!x><?x><1><-a>", 0}, {"<p/><p/>", 2},                   // self-closing syntax still opens
    };
    for (const Case& item : cases) {
        EXPECT_EQ(HTMLSanitizer::estimatedDepth(item.html), item.depth) << item.html;
    }
}

// The limit of 1000 is inclusive, and the estimate is stricter than the parser in places. A parser
// would close each open p at the next "<p>" and build a flat tree, yet 1001 of them are refused
// because the estimate counts no implied end tags. Stray end tags and void elements cost no depth,
// however many there are.
TEST(HTMLSanitizerTests, DepthLimits)
{
    EXPECT_NO_THROW(HTMLSanitizer::sanitize(repeated("<div>", 1000) + "x" + repeated("</div>", 1000), false));
    EXPECT_EQ(failureOf(repeated("<div>", 1001)), Failure::Case::tooDeep);
    EXPECT_EQ(failureOf(repeated("<p>", 1001)), Failure::Case::tooDeep);
    EXPECT_EQ(failureOf(repeated("<div></span>", 1001)), Failure::Case::tooDeep);
    EXPECT_NO_THROW(HTMLSanitizer::sanitize(repeated("</div>", 5000) + repeated("<br>", 5000), false));
    // The parser keeps the div open (a table cell stops the end tag) where the estimate closes it:
    // the depth of the built tree catches what the estimate misses.
    const std::string hidden = repeated("<div><table><tr><td></div>", 250);
    // The estimate sees div, table, tr and td, 4 open at once, and then lets "</div>" close them
    // all, so 250 repeats never pass 4. In the built tree each unit nests inside the last cell and
    // gains an implied tbody: 5 levels × 250 = 1250, over the limit.
    EXPECT_LE(HTMLSanitizer::estimatedDepth(hidden), 4u);
    EXPECT_EQ(failureOf(hidden), Failure::Case::tooDeep);
}

TEST(HTMLSanitizerTests, TextThatWouldCostTheParserFarMoreThanItsSizeIsTooLarge)
{
    // Each attribute of a tag is compared with every one before it: 20,000 took seconds.
    std::string attributes;
    // Each attribute takes at most 9 bytes, so the text stays under 180,000 bytes, far below the
    // byte limit. Comparing every pair would still mean about 200 million comparisons, so the
    // refusal has to come from a separate check on cost.
    for (int index = 0; index < 20'000; ++index) {
        attributes += " a" + std::to_string(index) + "=1";
    }
    EXPECT_EQ(failureOf("<p" + attributes + ">x</p>"), Failure::Case::tooLarge);

    // 900 formatting elements left open, copied into each of 3,000 paragraphs: 38 KB of text made
    // a document of 50 MB.
    std::string formatting = "<p>";
    // The classes differ because an HTML parser keeps at most three identical formatting elements
    // in its list of active ones; with equal tags the copying would stay small. The 900 elements
    // plus the p also stay under the depth limit of 1000, so the expected kind is tooLarge and not
    // tooDeep.
    for (int index = 0; index < 900; ++index) {
        formatting += "<b class=\"c" + std::to_string(index) + "\">";
    }
    EXPECT_EQ(failureOf(formatting + "</p>" + repeated("<p>x</p>", 3000)), Failure::Case::tooLarge);
}

// In HTML a frameset takes the place of the body element, so the parsed document has no body to
// write out.
TEST(HTMLSanitizerTests, FramesetDocumentIsUnparsable)
{
    EXPECT_EQ(failureOf("<frameset><frame src=x></frameset>"), Failure::Case::unparsable);
}

TEST(HTMLSanitizerTests, EmptyInputGivesAnEmptyBodyAndTheSkeleton)
{
    const SanitizedHTML result = HTMLSanitizer::sanitize("", false);
    EXPECT_EQ(bodyOf(result), "<body></body>");
    EXPECT_EQ(result.colorMode, ColorMode::adaptive);
    EXPECT_EQ(result.trackersBlocked, 0);
    EXPECT_EQ(result.remoteBlocked, 0);
    EXPECT_TRUE(result.linkWarnings.empty());
    EXPECT_TRUE(result.contentIds.empty());
    EXPECT_EQ(secondStyle(result), "");
    // Checking the prefix fixes the order as well as the text: a policy in a meta element does not
    // govern content that comes before it, so it has to stay ahead of the style elements.
    EXPECT_TRUE(result.html.starts_with("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><meta "
                                        "http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; img-src "
                                        "corvane-cid: data:; style-src 'unsafe-inline';"));
    EXPECT_NE(result.html.find("<meta name=\"referrer\" content=\"no-referrer\">"), std::string::npos);
    // Allowing remote images shows in the policy too: img-src gains https: and http:. Without
    // that, a rewritten remote address would still be refused by the engine.
    EXPECT_NE(
        HTMLSanitizer::sanitize("", true).html.find("img-src corvane-cid: data: https: http:;"), std::string::npos);
}

TEST(HTMLSanitizerTests, ElementsAreRemovedUnwrappedOrKept)
{
    // The s suffix makes the whole joined literal a std::string with its length, so the text after
    // the embedded NUL is kept. As a plain literal it would end at "Text".
    const SanitizedHTML result = HTMLSanitizer::sanitize(
        "<html><head><title>Title</title>"s
        "<meta http-equiv=refresh content=0><base href=https://x.example/>"
        "<link rel=stylesheet href=a.css><style>p{margin:0}</style></head><body>"
        "<p>Text\0with nul<svg><circle/></svg></p><!-- comment -->"
        "<form action=https://x.example/><button>Press</button><input value=in><label>Lbl</label></form>"
        "<o:p>office</o:p><body><html><div>inner</div></html></body><noscript><b>ns</b></noscript>"
        "<title>t2</title><meta name=x><iframe src=x></iframe><script>s()</script></body></html>",
        false);
    // Three outcomes meet here. title, svg, the comment, input, o:p, iframe and script vanish with
    // their content; form, button, label and noscript go but leave their children, hence
    // "PressLbl"; p, div and b stay. The NUL comes out as U+FFFD, the bytes EF BF BD.
    EXPECT_EQ(bodyOf(result), "<body><p>Text\xEF\xBF\xBDwith nul</p>PressLbl<div>inner</div><b>ns</b></body>");
    EXPECT_EQ(secondStyle(result), "p{margin:0}");
}

// In both inputs the tokenizer reads the name "x-y<", because only a slash, a space or ">" ends a
// tag name, and the "script" after the slash becomes an attribute. The first element is unwrapped,
// so its text "No" survives; the second is written with that name in both its start and end tag.
TEST(HTMLSanitizerTests, AnElementWhoseTagCannotBeReadBackIsUnwrapped)
{
    // After "</>" gumbo records the next tag's text from there; its name read from that text was
    // written out as "<><x-y</script>", which reads back as other markup.
    EXPECT_EQ(bodyOf(HTMLSanitizer::sanitize("<p>a</><x-y</script>No</p>", false)), "<body><p>aNo</p></body>");
    // A name read as the tokenizer reads it writes back as itself.
    EXPECT_EQ(bodyOf(HTMLSanitizer::sanitize("<p>a<x-y</script>b</x-y<>c</p>", false)),
        "<body><p>a<x-y<>b</x-y<>c</p></body>");
}

TEST(HTMLSanitizerTests, AttributesOutsideTheListAndDangerousValuesGo)
{
    // The character references are decoded before the check, so the tab, the newline and the
    // zero-width space inside "javascript:" do not hide it. The check reaches beyond addresses: a
    // title that starts with the scheme goes too. On the div, href and src are dropped although
    // their values are ordinary, because they do not belong on that element.
    const SanitizedHTML result = HTMLSanitizer::sanitize(
        "<div onclick=x() data-x=1 srcset=a formaction=b href=https://a.example/ src=https://a.example/i.png "
        "title=keep class=c lang=sv>d</div>"
        "<a href=\"jav&#9;a&#10;script:alert(1)\" style=\"color:red\" target=_blank>t</a>"
        "<a href=\"java&#8203;script:alert(1)\">z</a><link src=x>"
        "<p title=\"  JAVASCRIPT:x\" alt=\"data:text/html,x\" id=\"ok\">p</p>",
        false);
    EXPECT_EQ(bodyOf(result),
        "<body><div title=\"keep\" class=\"c\" lang=\"sv\">d</div><a style=\"color:red\">t</a><a>z</a>"
        "<p id=\"ok\">p</p></body>");
    // The inline "color:red" alone is enough to make the mode light.
    EXPECT_EQ(result.colorMode, ColorMode::light);
}

TEST(HTMLSanitizerTests, DangerousValues)
{
    struct Case {
        std::string value;
        bool dangerous;
    };
    // Script schemes and data types count only at the start of the value, so "x javascript:"
    // passes, while "expression(" counts at any position but needs its parenthesis. Spaces and
    // control characters are skipped before matching. A broken candidate must not hide a later
    // one: in "expressexpression(" the match restarts at the second "e" word. The literal with
    // \x7F is split in two because the following "a" would otherwise be read as another hex digit.
    const std::vector<Case> cases{
        {"https://a.example/", false},
        {"color:red", false},
        {"width:calc(1px + 2px)", false},
        {"url(a.png) expressions", false},
        {"expression", false},
        {"(expression", false},
        {"javascript", false},
        {"x javascript:", false},
        {"data:image/png;base64,AA==", false},
        {"data:imag", false},
        {"JavaScript:x", true},
        {" \t\n java\tscr\nipt :x", true},
        {"\x01j\x7F" "a\x1Fvascript:", true},
        {"DATA:APPLICATION/x", true},
        {"d a t a : a p p l i c a t i o n", true},
        {"data:image/SVG+xml,x", true},
        {"VbScript:x", true},
        {"livescript:x", true},
        {"MOCHA:x", true},
        {"width:EXPRESSION(alert(1))", true},
        {"a:b;c:ex\tpres\nsion (1)", true},
        {"w:expressio(n(1) expression\x7F(", true},
        {"(((expression(", true},
        {"expressexpression(", true},
        // Outside ASCII the whole value is compacted with Unicode's spaces and format marks.
        {"java\u200Bscript:x", true},
        {"\u00A0javascript:x", true},
        {"JAVA\u00ADSCRIPT:x", true},
        {"w:\u00E9xpression(1)", false},
        {"w:expr\u2028ession(1)", true},
        {"\u00E9javascript:x", false},
    };
    for (const Case& testCase : cases) {
        EXPECT_EQ(HTMLSanitizer::isDangerousValue(testCase.value), testCase.dangerous) << testCase.value;
    }
}

TEST(HTMLSanitizerTests, StyleAttributes)
{
    // Removing the import leaves nothing, so the style attribute goes entirely instead of staying
    // empty, and an attribute that is gone does not affect the colour mode.
    const SanitizedHTML importOnly = HTMLSanitizer::sanitize("<p style=\"@import url(x.css)\">a</p>", false);
    EXPECT_EQ(bodyOf(importOnly), "<body><p>a</p></body>");
    EXPECT_EQ(importOnly.colorMode, ColorMode::adaptive);

    const SanitizedHTML background = HTMLSanitizer::sanitize("<p style=\"background-color: #eee\">a</p>", false);
    EXPECT_EQ(bodyOf(background), "<body><p style=\"background-color: #eee\">a</p></body>");
    EXPECT_EQ(background.colorMode, ColorMode::light);

    // In an attribute "<" is dropped even inside a quoted CSS string, so 'a<b' becomes 'ab'.
    const SanitizedHTML lessThan = HTMLSanitizer::sanitize("<p style=\"font-family:'a<b'\">a</p>", false);
    EXPECT_EQ(bodyOf(lessThan), "<body><p style=\"font-family:'ab'\">a</p></body>");
}

// Escapes are dealt with before any keyword is looked for. "u\rl(x)" loses its backslash, reads as
// url(x) and becomes none. A hex escape is dropped whole, together with the space that ends it, so
// "\65 xpression(" leaves "xpression(", which is no longer the keyword. Removals can also join
// text into a new keyword, so a last pass neutralises what is left.
TEST(HTMLSanitizerTests, CSSRules)
{
    struct Case {
        std::string css;
        // True treats the text as a style attribute, where each "<" is dropped, and does so early
        // enough that "ur<l(" is still caught as url(. False treats it as a style element, where
        // "</" becomes "<\/" so that the text cannot close the element.
        bool isInline;
        const char* expected;
        int remoteBlocked;
    };
    // A function is matched up to its first closing parenthesis, so "image-set(url(x.png) 1x)"
    // leaves " 1x)" behind and "url(javascript:alert(1))" leaves one ")". The reserved "cv-"
    // becomes "cv_" where a part of a name begins: ".my-cv-x" changes, but ".acv-y" does not
    // because a letter comes before it.
    const std::vector<Case> cases{
        {"a{width:\\65 xpression(alert(1))}", false, "a{width:xpression(alert(1))}", 0},
        {"a{width:\\000065xpression(alert(1))}", false, "a{width:xpression(alert(1))}", 0},
        {"a{b:u\\rl(x)}", false, "a{b:none}", 0},
        {"@import url(a.css);p{}", false, "p{}", 0},
        {"@IMPORT 'a.css'", false, "", 0},
        {"@font-face { src: url(https://f.example/f.woff) } p{}", false, " p{}", 0},
        {"p{} @font-face { src: url(https://f.example/f.woff)", false, "p{} @blocked { src: none", 1},
        {"a{behavior:url(x.htc);-moz-binding : url(y)}", false, "a{;}", 0},
        {"a{b:expression(alert(1)}", false, "a{b:none}", 0},
        {"a{b:expression(alert(1)", false, "a{b:none", 0},
        {"a{b:-webkit-image-set(url(x.png) 1x);c:image-set('y.png' 1x)}", false, "a{b:none 1x);c:none}", 0},
        {"a{b:javascript :x;c:VBScript:y}", false, "a{b:blocked:x;c:blocked:y}", 0},
        {"a{background:url(https://r.example/a.png)}", false, "a{background:none}", 1},
        {"a{background:url( 'https://r.example/a.png' )}", false, "a{background:none}", 1},
        {"a{background:URL(\"//r.example/a.png\")}", false, "a{background:none}", 1},
        {"a{background:url(cid:part1)}", false, "a{background:url(\"corvane-cid:part1\")}", 0},
        {"a{b:url(data:image/png;base64,iVBO)}", false, "a{b:url(\"data:image/png;base64,iVBO\")}", 0},
        {"a{b:url(data:image/svg+xml;base64,PHN2)}", false, "a{b:none}", 0},
        {"a{b:url(javascript:alert(1))}", false, "a{b:none)}", 0},
        // Never closed: the written rewrite finds no match, so what is left is neutralised.
        {"a{background:url(https://r.example/a.png", false, "a{background:none(https://r.example/a.png", 0},
        {"a{background:url(\"https://r.example/a.png\"", false, "a{background:none(\"https://r.example/a.png\"", 0},
        {"a{b:url(\nhttps://r.example/a.png)}", false, "a{b:none}", 1},
        {"a{b:url(https://r.exa\nmple/a.png)}", false, "a{b:none(https://r.exa\nmple/a.png)}", 0},
        // A removal that joins the pieces of a loading rule does not bring it back.
        {"@imp@font-face{}ort 'https://r.example/x.css';", false, "@blocked 'https://r.example/x.css';", 0},
        {"a{b:ur<l(https://r.example/a.png)}", true, "a{b:none}", 1},
        {"a{behav<ior:url(x.htc);c:d}", true, "a{;c:d}", 0},
        {"a{content:'</style><script>'}", false, "a{content:'<\\/style><script>'}", 0},
        {"a{content:'</style><script>'}", true, "a{content:'/style>script>'}", 0},
        {"#cv-print-header, .CV-plain, a[data-cv-warn], .my-cv-x, .acv-y{}", false,
            "#cv_print-header, .CV_plain, a[data-cv_warn], .my-cv_x, .acv-y{}", 0},
        {"@layer cv-print{p{}}", false, "@layer cv_print{p{}}", 0},
        {"a\0{color:red}"s, false, "a{color:red}", 0},
    };
    for (const Case& item : cases) {
        // A new State for each case keeps the blocked count of one from adding to the next.
        HTMLSanitizer::State state;
        EXPECT_EQ(HTMLSanitizer::sanitizeCSS(item.css, state, item.isInline), item.expected) << item.css;
        EXPECT_EQ(state.remoteBlocked, item.remoteBlocked) << item.css;
    }
    HTMLSanitizer::State allowed;
    // With remote images allowed the address stays but is still rewritten: "//" gains https:, the
    // outer spaces go, and the quote becomes %22 because a bare one would end the quoted string
    // written around the address.
    allowed.allowRemoteImages = true;
    EXPECT_EQ(HTMLSanitizer::sanitizeCSS("a{b:url( //r.example/a\".png )}", allowed, false),
        "a{b:url(\"https://r.example/a%22.png\")}");
    EXPECT_EQ(allowed.remoteBlocked, 0);
}

TEST(HTMLSanitizerTests, CSSRulesRunInLinearTime)
{
    // Each of these takes hours with a rule that rescans the rest of the text at every candidate.
    for (std::string_view unit : {"url(", "url('", "url(\"a", "@font-face{", "expression(", "image-set(", "url(\n"}) {
        HTMLSanitizer::State state;
        // For "url(" this gives 100,000 candidates, then 100,000 spaces and a single closing
        // parenthesis at the very end. A rule that scans ahead from each candidate would read some
        // 400,000 characters or fewer each time, billions in total. No timer is checked; such a
        // rule would show up as a test that does not finish.
        const std::string css = repeated(unit, 400'000 / static_cast<int>(unit.size())) + repeated(" ", 100'000) + ")";
        const std::string result = HTMLSanitizer::sanitizeCSS(css, state, false);
        EXPECT_EQ(result.find("url("), std::string::npos) << unit;
    }
}

TEST(HTMLSanitizerTests, ResourceAddresses)
{
    // One State serves the whole test on purpose, because the counts and content ids checked
    // further down add up over the calls.
    HTMLSanitizer::State state;
    EXPECT_EQ(HTMLSanitizer::rewriteResource(" cid:<image 1/ä@x> ", state), "corvane-cid:image%201%2Fä@x");
    EXPECT_EQ(HTMLSanitizer::rewriteResource("CID:part$2", state), "corvane-cid:part$2");
    // Without the angle brackets and the space nothing is left of the id, so there is no address,
    // and the set checked next holds no empty entry.
    EXPECT_EQ(HTMLSanitizer::rewriteResource("cid:< >", state), std::nullopt);
    // The set keeps the ids in decoded form, "image 1/ä@x", while the written address carries %20
    // and %2F. A lookup by id therefore has to use the decoded form.
    EXPECT_EQ(state.contentIds, (std::set<std::string>{"image 1/ä@x", "part$2"}));
    // Our own address reads back as the same part, so a sanitised document sanitises to itself.
    EXPECT_EQ(HTMLSanitizer::rewriteResource("corvane-cid:image%201%2Fä@x", state), "corvane-cid:image%201%2Fä@x");
    EXPECT_EQ(
        HTMLSanitizer::rewriteResource("data:image/JPEG;base64,/9j/4A==", state), "data:image/JPEG;base64,/9j/4A==");
    EXPECT_EQ(HTMLSanitizer::rewriteResource("data:image/tiff;base64,AAAA", state), std::nullopt);
    EXPECT_EQ(HTMLSanitizer::rewriteResource("data:image/png;base64,AA<A", state), std::nullopt);
    EXPECT_EQ(HTMLSanitizer::rewriteResource("ftp://r.example/a.png", state), std::nullopt);
    // The refused cid, data and ftp addresses do not count as blocked remote images; the https one
    // below is the first that does.
    EXPECT_EQ(state.remoteBlocked, 0);
    EXPECT_EQ(HTMLSanitizer::rewriteResource("https://r.example/a.png", state), std::nullopt);
    EXPECT_EQ(state.remoteBlocked, 1);
    state.allowRemoteImages = true;
    EXPECT_EQ(HTMLSanitizer::rewriteResource("//r.example/a b.png", state), "https://r.example/a%20b.png");
    EXPECT_EQ(state.remoteBlocked, 1);
}

TEST(HTMLSanitizerTests, ImagesTrackersAndMarkers)
{
    // Ten images, with r.example written in two cases and one forged marker. The 1×1 size and
    // display:none each mark a tracker, but only on remote images: the cid and data images with
    // the same hints stay. The pixel.other.example image has no such hints, so its address alone
    // has to mark it.
    const std::string html = "<img src=\"https://r.example/photo.jpg\" width=600 data-cv-blocked=forged>"
                             "<img src=\"https://r.example/a.png\" width=1 height=1>"
                             "<img src=\"https://R.example/b.png\" style=\"display:none\">"
                             "<img src=\"https://pixel.other.example/c.png\">"
                             "<img src=\"cid:logo\" width=1 height=1>"
                             "<img src=\"data:image/png;base64,iVBO\" style=\"display:none\">"
                             "<img src=\"data:image/svg+xml;base64,PHN2\">"
                             "<img src=\"data:image/tiff;base64,AAAA\">"
                             "<img width=1>"
                             "<img src=\"//r.example/d.png\">";
    const SanitizedHTML blocked = HTMLSanitizer::sanitize(html, false);
    // The three trackers disappear as elements, so seven images remain. An ordinary remote image
    // keeps its element without src and gets the marker with the value 1, which also replaces the
    // forged value. Refused data images lose src but get no marker.
    EXPECT_EQ(bodyOf(blocked),
        "<body><img width=\"600\" data-cv-blocked=\"1\">"
        "<img src=\"corvane-cid:logo\" width=\"1\" height=\"1\">"
        "<img src=\"data:image/png;base64,iVBO\" style=\"display:none\">"
        "<img><img><img width=\"1\"><img data-cv-blocked=\"1\"></body>");
    EXPECT_EQ(blocked.trackersBlocked, 3);
    // Three trackers give two hosts, because R.example and r.example count as one; the list is in
    // alphabetical order.
    EXPECT_EQ(blocked.trackerHosts, (std::vector<std::string>{"pixel.other.example", "r.example"}));
    EXPECT_EQ(blocked.remoteBlocked, 2);
    EXPECT_EQ(blocked.contentIds, std::set<std::string>{"logo"});

    const SanitizedHTML allowed = HTMLSanitizer::sanitize(html, true);
    // Allowing remote images does not let trackers through: the count is still 3, while photo.jpg
    // and d.png now keep their addresses.
    EXPECT_EQ(allowed.trackersBlocked, 3);
    EXPECT_EQ(allowed.remoteBlocked, 0);
    EXPECT_NE(bodyOf(allowed).find("<img src=\"https://r.example/photo.jpg\" width=\"600\">"), std::string::npos);
    EXPECT_NE(bodyOf(allowed).find("<img src=\"https://r.example/d.png\">"), std::string::npos);
}

TEST(HTMLSanitizerTests, Links)
{
    const std::string longPath = std::string(400, 'a');
    const SanitizedHTML result
        = HTMLSanitizer::sanitize("<a href=\"https://shop.example/%C3%A4?x=1\" target=_blank>Shop</a>"
                                  "<a href=\"#section\" title=old>jump</a>"
                                  "<a href=\"ftp://files.example/\">ftp</a>"
                                  "<a href=\"\">empty</a>"
                                  "<a href=\"https://evil.example/login\" data-cv-warn=0>  www.bank.example  </a>"
                                  "<a href=\"https://x.example/%E2%80%AEfdp.exe\">rlo</a>"
                                  "<a href=\"https://x.example/"
                + longPath
                + "\">long</a><area href=\"http://203.0.113.9/\">"
                  "<a href=\"https://www.bank.example%2Flogin%2F%3Fs%3D1@evil.example/x%20y\">Log in</a>"
                  "<a href=\"https://ex\xD0\xB0mple.com/pay\">Pay</a>"
                  "<a href=\"http://0x7f.1:8080/a%20b\">local</a>"
                  "<a href=\"https://"
                + std::string(400, 'u') + "@" + std::string(290, 'h') + ".example/" + longPath + "\">cut</a>",
            false);
    const std::string body = bodyOf(result);
    // The href keeps its percent-encoding, and only the title shows the decoded form, %C3%A4 as ä.
    EXPECT_NE(body.find("<a href=\"https://shop.example/%C3%A4?x=1\" title=\"https://shop.example/ä?x=1\">Shop</a>"),
        std::string::npos);
    EXPECT_NE(body.find("<a href=\"#section\" title=\"old\">jump</a>"), std::string::npos);
    EXPECT_NE(body.find("<a>ftp</a><a>empty</a>"), std::string::npos);
    EXPECT_NE(body.find("<a href=\"https://evil.example/login\" data-cv-warn=\"1\" title=\"\xE2\x9A\xA0 "
                        "https://evil.example/login\">  www.bank.example  </a>"),
        std::string::npos);
    // The decoded right-to-left override never reaches the title.
    EXPECT_NE(body.find("title=\"https://x.example/fdp.exe\">rlo</a>"), std::string::npos);
    EXPECT_NE(body.find("title=\"https://x.example/" + std::string(300 - 18, 'a') + "\xE2\x80\xA6\">long</a>"),
        std::string::npos);
    // The title shows the host the engine opens, in full; a user name never decodes into it.
    EXPECT_NE(body.find("title=\"\xE2\x9A\xA0 https://\xE2\x80\xA6@evil.example/x y\">Log in</a>"), std::string::npos);
    // The bytes D0 B0 are a Cyrillic letter that looks like a Latin "a". The title shows the xn--
    // form of the host, which makes the difference visible.
    EXPECT_NE(body.find("title=\"\xE2\x9A\xA0 https://xn--exmple-4nf.com/pay\">Pay</a>"), std::string::npos);
    // In "0x7f.1" the first part is hex for 127 and the last part fills the remaining three bytes,
    // which gives 127.0.0.1.
    EXPECT_NE(body.find("title=\"\xE2\x9A\xA0 http://127.0.0.1:8080/a b\">local</a>"), std::string::npos);
    EXPECT_NE(body.find("title=\"\xE2\x9A\xA0 https://\xE2\x80\xA6@" + std::string(290, 'h')
                  + ".example\xE2\x80\xA6\">cut</a>"),
        std::string::npos);
    std::vector<LinkWarning::Reason> reasons;
    for (const LinkWarning& warning : result.linkWarnings) {
        reasons.push_back(warning.reason);
    }
    using Reason = LinkWarning::Reason;
    // Warnings come in document order: the bank link, the area element, then the four links from
    // "Log in" to "cut". The plain, long and right-to-left links add none.
    EXPECT_EQ(reasons,
        (std::vector<Reason>{Reason::textMismatch, Reason::ipAddress, Reason::userInfo, Reason::punycode,
            Reason::ipAddress, Reason::userInfo}));
    EXPECT_EQ(result.linkWarnings[0].shownHost, "www.bank.example");
}

// The first host loses its override, and its %3a decodes to a colon, so it is put in brackets to
// keep that colon from reading as the start of a port. In the second, the right-to-left mark, the
// newline and the tab are dropped, which leaves "abcd".
TEST(HTMLSanitizerTests, TheHostOfALinkTitleKeepsNoDirectionOrControlCharacters)
{
    // A non-web scheme's host is decoded from the address: a right-to-left override in it would
    // turn "www.bank.com" around in the tooltip.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"tel://%E2%80%AEmoc.knab.www%3a", "tel://[moc.knab.www:]"},
        {"tel://a%E2%80%8Fb%0Ac%09d", "tel://abcd"},
    };
    for (const auto& [href, title] : cases) {
        SCOPED_TRACE(href);
        const std::string body = bodyOf(HTMLSanitizer::sanitize("<a href=\"" + href + "\">call</a>", false));
        const std::size_t start = body.find("title=\"");
        ASSERT_NE(start, std::string::npos) << body;
        EXPECT_EQ(body.substr(start + 7, body.find('"', start + 7) - start - 7), title) << body;
    }
}

TEST(HTMLSanitizerTests, ControlAndFormatCharactersLeaveAddresses)
{
    struct Case {
        std::string text;
        std::string expected;
    };
    // The length 6 carries the NUL into the string, and of its characters only NUL and 0x1F go:
    // the ordinary space stays, giving "ab c". In "scr\ript" the \r is a carriage return, so its
    // removal joins the word into "script".
    const std::vector<Case> cases{
        {"", ""},
        {"https://a.example/", "https://a.example/"},
        {"\tjava\nscr\ript:\x7F", "javascript:"},
        {std::string("a\0b\x1F c", 6), "ab c"},
        {"\x01\x02", ""},
        {"a\u200Bb\u00ADc\td\u00E9", "abcd\u00E9"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PrivacyText::withoutControlOrFormat(c.text), c.expected) << c.text;
    }
}

TEST(HTMLSanitizerTests, FindsCSSWordsIgnoringCase)
{
    constexpr auto npos = std::string_view::npos;
    struct Case {
        std::string_view text;
        std::size_t from;
        std::size_t found;
    };
    // Results are offsets into the whole text, not counted from the start position: searching
    // "url(a) url(b)" from 1 gives 7. In "uuuRl(x)" the match begins at the third u, index 2. A
    // start beyond the end gives npos and does not throw.
    const std::vector<Case> cases{
        {"", 0, npos},
        {"a:URL(x)", 0, 2},
        {"Url(", 0, 0},
        {"uuuRl(x)", 0, 2},
        {"url(a) url(b)", 1, 7},
        {"x url", 0, npos},
        {"url(", 5, npos},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PrivacyText::findIgnoringCase(c.text, "url(", c.from), c.found) << c.text;
    }
}

TEST(HTMLSanitizerTests, RunsOfReplacementCharactersShortenToOne)
{
    const std::string r = "\xEF\xBF\xBD";
    struct Case {
        std::string text;
        std::string expected;
    };
    // Up to three replacement characters in a row stay; four or more shrink to one. NULs are
    // dropped without ending a run, so two, a NUL and three more count as five and become one.
    const std::vector<Case> cases{
        {"plain text", "plain text"},
        {"a" + r + "b" + r + r + r + "c", "a" + r + "b" + r + r + r + "c"},
        {"a" + r + r + r + r + "b", "a" + r + "b"},
        {std::string("a\0\0b", 4), "ab"},
        {r + r + std::string("\0", 1) + r + r + r + "x" + r + r + r + r, r + "x" + r},
        {"\xC3\xA4" + r + r + r + r + r, "\xC3\xA4" + r},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PrivacyText::withoutReplacementFloods(c.text), c.expected) << c.text;
    }

    // NULs become replacements when the document is read, and so do undecodable bytes.
    const std::string html = "<p>x" + std::string(500'000, '\0') + "y</p><p title=\"" + std::string(50, '\xFF')
        + "\">z" + std::string(40'000, '\xFF') + "</p>";
    // Three floods go in, two in text and one in a title attribute, and each comes out as a single
    // replacement character, so the shortening covers attribute values as well as text.
    const std::string body = bodyOf(HTMLSanitizer::sanitize(html, false));
    EXPECT_EQ(body, "<body><p>x" + r + "y</p><p title=\"" + r + "\">z" + r + "</p></body>");
}

TEST(HTMLSanitizerTests, ReservedNamesAreRenamedInIdsAndClasses)
{
    // Each class in the list is checked by itself and in any case, while the name attribute keeps
    // "cv-z". The CSS rules rename selectors in the same way, so the message's own styles still
    // match its renamed ids and classes.
    const SanitizedHTML result
        = HTMLSanitizer::sanitize("<div id=cv-print-header class=\"cv-plain x CV-y\" name=cv-z>f</div>", false);
    EXPECT_EQ(
        bodyOf(result), "<body><div id=\"cv_print-header\" class=\"cv_plain x CV_y\" name=\"cv-z\">f</div></body>");
}

TEST(HTMLSanitizerTests, ColourMode)
{
    struct Case {
        const char* html;
        ColorMode mode;
    };
    // A text or background colour makes the mode light, whether it comes from an attribute, an
    // inline style or a style block, but border-color does not, so a property name has to match
    // whole. A dark scheme declared by the message wins over its colours: the page with both a
    // dark media query and bgcolor expects ownDarkMode. A meta element counts only under the two
    // color-scheme names.
    const std::vector<Case> cases{
        {"<p>plain</p>", ColorMode::adaptive},
        {"<table bgcolor=#fff><tr><td>x</table>", ColorMode::light},
        {"<font color=red>x</font>", ColorMode::light},
        {"<p style=\"margin:0; color : blue\">x</p>", ColorMode::light},
        {"<p style=\"border-color:blue\">x</p>", ColorMode::adaptive},
        {"<style>body{background:#fff}</style>", ColorMode::light},
        {"<style>p{border-color:red}</style>", ColorMode::adaptive},
        {"<style>@media (prefers-color-scheme: dark){p{}}</style><body bgcolor=#fff>", ColorMode::ownDarkMode},
        {"<meta name=color-scheme content=\"light DARK\"><p style=color:red>x</p>", ColorMode::ownDarkMode},
        {"<meta name=supported-color-schemes content=\"light dark\">", ColorMode::ownDarkMode},
        {"<meta name=description content=\"dark\">", ColorMode::adaptive},
    };
    for (const Case& item : cases) {
        EXPECT_EQ(HTMLSanitizer::sanitize(item.html, false).colorMode, item.mode) << item.html;
    }
}

TEST(HTMLSanitizerTests, StyleBlocksAreSanitisedIntoTheSecondStyleElement)
{
    const SanitizedHTML result = HTMLSanitizer::sanitize(
        "<head><style>p{background:url(https://r.example/x.png)}</style></head>"
        "<body><style>a{color:red}/*</style>*/</style><p><svg><style>q{}</style></svg>t</p><p><math></math></p>"
        "<style>b{}</style></body>",
        false);
    EXPECT_EQ(secondStyle(result), "p{background:none}\na{color:red}/*\nb{}");
    EXPECT_EQ(bodyOf(result), "<body>*/<p>t</p><p></p></body>");
    EXPECT_EQ(result.remoteBlocked, 1);
}

}  // namespace
}  // namespace corvane
