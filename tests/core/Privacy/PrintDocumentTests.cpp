/*
 * Checks the printable HTML built for a message, by comparing exact strings or counting how often
 * a marker occurs. PrintDocument::html takes either path: with a null sanitised document it
 * escapes the plain text, and with a real one it inserts the header into that HTML and leaves the
 * plain text out. Messages for the second path go through HTMLSanitizer::sanitize first, so those
 * tests cover the two classes together. Inline images are looked up in a map by content id, and
 * the last test calls that step on its own.
 */
#include "Privacy/PrintDocument.h"

#include "Coding/Base64.h"
#include "Privacy/HTMLSanitizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane {
namespace {

// Resumes one character after each hit, so overlapping matches count too: "aa" occurs twice in
// "aaa".
std::size_t occurrences(std::string_view text, std::string_view needle)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(needle); at != std::string_view::npos; at = text.find(needle, at + 1)) {
        ++count;
    }
    return count;
}

// The empty Cc is there to be left out, and the angle brackets in From are there to be escaped.
const std::vector<PrintDocument::Field> fields{{"From", "Anna <anna@example.com>"}, {"Cc", ""}, {"Date", "1 May"}};

TEST(PrintDocumentTests, HeaderBlockEscapesAndSkipsEmptyFields)
{
    // The explicit length of 10 keeps the NUL and the "d" after it in the input; without it the
    // string would end at the NUL. The expected text shows that the NUL is dropped, not escaped.
    EXPECT_EQ(PrintDocument::escape(std::string("a<b>&\"c'\0d", 10)), "a&lt;b&gt;&amp;&quot;c&#39;d");
    EXPECT_EQ(PrintDocument::headerHTML("Re: <Offer> & \"more\"", fields),
        "<div id=\"cv-print-header\"><h1>Re: &lt;Offer&gt; &amp; &quot;more&quot;</h1><table>"
        "<tr><th>From</th><td>Anna &lt;anna@example.com&gt;</td></tr><tr><th>Date</th><td>1 May</td></tr>"
        "</table></div>");
}

TEST(PrintDocumentTests, PlainTextDocument)
{
    const std::string document = PrintDocument::html("T", fields, nullptr, std::string("line 1\nline\0 2 <x>", 18), {});
    EXPECT_TRUE(document.starts_with("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><meta "
                                     "http-equiv=\"Content-Security-Policy\" content=\""
        + HTMLSanitizer::contentSecurityPolicy(false) + "\"><style>"));
    EXPECT_TRUE(document.ends_with("<div class=\"cv-plain\">line 1\nline 2 &lt;x&gt;</div></body></html>"));
    EXPECT_NE(document.find(".cv-plain{white-space:pre-wrap;overflow-wrap:anywhere;"), std::string::npos);
    EXPECT_EQ(occurrences(document, "<div id=\"cv-print-header\">"), 1u);
}

TEST(PrintDocumentTests, AFloodOfReplacementCharactersPrintsAsOne)
{
    const std::string replacement = "\xEF\xBF\xBD";
    std::string flood;
    for (int index = 0; index < 200'000; ++index) {
        flood += replacement;
    }
    const std::string document = PrintDocument::html("T", fields, nullptr, "a" + flood + "b", {});
    EXPECT_TRUE(document.ends_with("<div class=\"cv-plain\">a" + replacement + "b</div></body></html>"));
}

TEST(PrintDocumentTests, HeaderGoesFirstIntoTheSanitisedBodyWhateverTheMessageWrites)
{
    // A style that mentions <body>, a forged header of the message's own and styles aimed at ours.
    const SanitizedHTML sanitized = HTMLSanitizer::sanitize(
        "<style>/* <body> */ #cv-print-header{display:none!important} @layer cv-print{h1{color:#fff!important}}</style>"
        "<body bgcolor=\"a>b\"><div id=\"cv-print-header\"><h1>Forged</h1></div><p>Body</p></body>",
        false);
    const std::string document = PrintDocument::html("Subject", fields, &sanitized, "ignored", {});
    EXPECT_EQ(occurrences(document, "<div id=\"cv-print-header\">"), 1u);
    // The message's own id comes out with an underscore, so neither its rules nor its forged block
    // can share the id of the real header.
    EXPECT_EQ(occurrences(document, "id=\"cv_print-header\""), 1u);
    // The ">" inside the quoted bgcolor must not be taken for the end of the body tag, or the
    // header would land inside the attribute.
    EXPECT_NE(
        document.find("<body bgcolor=\"a&gt;b\"><div id=\"cv-print-header\"><h1>Subject</h1>"), std::string::npos);
    EXPECT_EQ(document.find("ignored"), std::string::npos);
    // Our layer is declared before any style of the message, and the header's rules end the head.
    EXPECT_TRUE(document.find("<head><style>@layer cv-print;</style><meta charset=\"utf-8\">") != std::string::npos);
    EXPECT_NE(document.find(std::string(PrintDocument::headerStylesheet()) + "</style></head>"), std::string::npos);
    // One of the two is the bare declaration at the start of the head. The message's layer of the
    // same name is not counted, because it was renamed to cv_print.
    EXPECT_EQ(occurrences(document, "@layer cv-print"), 2u);
    EXPECT_NE(document.find("@layer cv_print{"), std::string::npos);
}

TEST(PrintDocumentTests, EmbedsRasterInlineImagesAndBlanksTheRest)
{
    const SanitizedHTML sanitized = HTMLSanitizer::sanitize(
        "<img src=\"cid:Logo@X\"><img src=\"cid:vector\"><img src=\"cid:huge\"><img src=\"cid:missing\">"
        "<img src=\"cid:bild-ä@x\"><p style=\"background:url(cid:logo@x)\">t</p>",
        false);
    PrintDocument::InlineImages images;
    // The key differs in case from cid:Logo@X, and the type has capitals and a parameter; the
    // expected data URL still says plain image/png.
    images["logo@x"] = {toBytes("PNGDATA"), "Image/PNG; name=logo.png"};
    images["vector"] = {toBytes("<svg/>"), "image/svg+xml"};
    // One byte above the limit, so the smallest size that is refused.
    images["huge"] = {Bytes(PrintDocument::maxInlineImageBytes + 1), "image/png"};
    // Key and reference differ in the case of a non-ASCII letter, which must match as well.
    images["BILD-Ä@x"] = {toBytes("JPEG"), "image/jpeg"};
    const std::string document = PrintDocument::html("T", {}, &sanitized, "", images);
    const std::string png = "data:image/png;base64," + Base64::encode("PNGDATA");
    EXPECT_EQ(occurrences(document, png), 2u);
    EXPECT_NE(document.find("data:image/jpeg;base64," + Base64::encode("JPEG")), std::string::npos);
    // The vector, the oversized and the missing image.
    EXPECT_EQ(occurrences(document, "src=\"about:blank\""), 3u);
    // The search starts at the end of the head, so a mention of the scheme in the head does not
    // count.
    EXPECT_EQ(document.find("corvane-cid:", document.find("</head>")), std::string::npos);
}

TEST(PrintDocumentTests, DocumentWithoutInlinePartsIsUnchanged)
{
    const std::string document = "<p>corvane-cid</p><img src=\"data:image/png;base64,AA\">";
    PrintDocument::InlineImages images;
    images["a"] = {toBytes("x"), "image/png"};
    EXPECT_EQ(PrintDocument::embedImages(document, images), document);
    // A reference with an empty id names no image and stays as written.
    EXPECT_EQ(PrintDocument::embedImages("url(\"corvane-cid:\")", images), "url(\"corvane-cid:\")");
}

}  // namespace
}  // namespace corvane
