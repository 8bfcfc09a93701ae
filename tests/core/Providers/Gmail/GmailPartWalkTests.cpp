/*
 * Checks how a Gmail payload tree is reduced to one text body, one HTML body and a list of
 * attachments, and how a part is later found again by its id. The builders nest into each other to
 * form trees, and each expected result is compared as a whole, so a stray attachment or pending id
 * fails too. A body whose bytes are in the payload is decoded at once; one that is left out is
 * recorded by its attachment id and charset. The charset reader is also tested by itself.
 */
#include "Providers/Gmail/GmailPartWalk.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace corvane {
namespace {

using GmailMapping::AttachmentInfo;
using GmailMapping::ExtractedBody;

// The data must already be base64url. The size is set separately and need not match it, which lets
// a case show which of the two is used.
GmailBody inlineData(std::string data, std::int64_t size = 0)
{
    return {std::nullopt, size, std::move(data)};
}

// A body whose bytes are left out of the payload, leaving just the id to fetch them by.
GmailBody byId(std::string attachmentId, std::int64_t size = 0)
{
    return {std::move(attachmentId), size, std::nullopt};
}

// An empty partId here is a present but empty id, not an absent one; findPart treats the two
// differently.
GmailPart part(std::string partId, std::string mimeType, std::optional<GmailBody> body = std::nullopt,
    std::vector<GmailHeader> headers = {}, std::string filename = "")
{
    return {
        std::move(partId), std::move(mimeType), std::move(filename), std::move(headers), std::move(body), std::nullopt};
}

// The container has a body object with no data and no id, so a walk must not take the presence of
// a body to mean there is content.
GmailPart multipart(std::string partId, std::string mimeType, std::vector<GmailPart> children)
{
    GmailPart container = part(std::move(partId), std::move(mimeType), GmailBody{std::nullopt, 0, std::nullopt});
    container.parts = std::move(children);
    return container;
}

AttachmentInfo attachment(std::string partId, std::string filename, std::string mimeType, std::int64_t size,
    std::optional<std::string> contentId = std::nullopt, bool isInline = false)
{
    return {std::move(partId), std::move(filename), std::move(mimeType), size, std::move(contentId), isInline,
        std::nullopt};
}

// The pending ids and charsets stay unset; cases that expect them fill them in afterwards.
ExtractedBody bodies(
    std::optional<std::string> text, std::optional<std::string> html, std::vector<AttachmentInfo> attachments = {})
{
    ExtractedBody found;
    found.text = std::move(text);
    found.html = std::move(html);
    found.attachments = std::move(attachments);
    return found;
}

// "Hej" in ISO-8859-1 would not differ from UTF-8; "H\xe4j" does.
const std::string latin1Hej = "SORq";  // base64url of "H\xe4j"

// The name is printed when a row fails, since the trees themselves would be hard to tell apart.
struct WalkCase {
    const char* name;
    GmailPart root;
    ExtractedBody expected;
};

TEST(GmailPartWalkTest, findsTheBodiesAndAttachmentsOfPayloadTrees)
{
    // The charset is kept with the pending id because the bytes can be decoded only once they have
    // been fetched. It keeps the header's spelling.
    ExtractedBody pendingText;
    pendingText.pendingTextAttachmentId = "T1";
    pendingText.textCharset = "ISO-8859-1";
    ExtractedBody textAndPendingHTML = bodies("Hi", std::nullopt);
    textAndPendingHTML.pendingHTMLAttachmentId = "H1";
    textAndPendingHTML.htmlCharset = "utf-8";
    // Left at its defaults: unreadable data without an id gives neither a body nor anything to
    // fetch.
    ExtractedBody brokenDataWithoutId;

    // MIME types match in any case and are stored in lower case, and base64url is read with or
    // without padding. A file name or an attachment disposition makes a part an attachment, even a
    // text part. Its size is the reported one: "notes.txt" has data but a size of 0, and 0 is
    // expected. A part with neither name nor type becomes "attachment" of type
    // application/octet-stream. The first text found wins, even an empty one, so a later "Hi" does
    // not replace it.
    const std::vector<WalkCase> cases{
        {"a single text part with its bytes",
            part("", "TEXT/PLAIN", inlineData(latin1Hej), {{"Content-Type", "text/plain; charset=\"iso-8859-1\""}}),
            bodies("H\u00e4j", std::nullopt)},
        {"a single text part left out",
            part("", "text/plain", byId("T1"), {{"content-type", "text/plain; charset=ISO-8859-1"}}), pendingText},
        {"alternative with both bodies",
            multipart("", "multipart/alternative",
                {part("0", "text/plain", inlineData("SGk")), part("1", "text/html", inlineData("PGI-SGk8L2I-"))}),
            bodies("Hi", "<b>Hi</b>")},
        {"alternative with the HTML left out",
            multipart("", "multipart/alternative",
                {part("0", "text/plain", inlineData("SGk=")),
                    part("1", "text/html", byId("H1"), {{"Content-Type", "text/html; charset=utf-8"}})}),
            textAndPendingHTML},
        {"mixed with a nested alternative and a named PDF",
            multipart("", "multipart/mixed",
                {multipart("0", "multipart/alternative",
                     {part("0.0", "text/plain", inlineData("SGk")), part("0.1", "text/html", inlineData("PHA-"))}),
                    part("1", "Application/PDF", byId("A1", 5120), {}, "report.pdf")}),
            bodies("Hi", "<p>", {attachment("1", "report.pdf", "application/pdf", 5120)})},
        {"related HTML with an inline image by content id",
            multipart("", "multipart/related",
                {part("0", "text/html", inlineData("PGltZz4")),
                    part("1", "image/png", byId("I1", 42),
                        {{"Content-Disposition", "Inline; filename=logo.png"}, {"Content-ID", " <logo@x> "}},
                        "logo.png")}),
            bodies(std::nullopt, "<img>", {attachment("1", "logo.png", "image/png", 42, "logo@x", true)})},
        {"an unnamed image and an empty multipart leave no trace",
            multipart("", "multipart/mixed",
                {part("0", "image/gif", byId("G1")), multipart("1", "multipart/alternative", {}),
                    part("2", "text/plain", inlineData("SGk"))}),
            bodies("Hi", std::nullopt)},
        {"the first plain text wins and the second is ignored",
            multipart("", "multipart/mixed",
                {part("0", "text/plain", inlineData("b25l")), part("1", "text/plain", inlineData("dHdv"))}),
            bodies("one", std::nullopt)},
        {"a named text part and an attachment without a name",
            multipart("", "multipart/mixed",
                {part("0", "text/plain", inlineData("bm90ZXM"), {}, "notes.txt"),
                    part("1", "", std::nullopt, {{"Content-Disposition", "ATTACHMENT"}})}),
            bodies(std::nullopt, std::nullopt,
                {attachment("0", "notes.txt", "text/plain", 0),
                    attachment("1", "attachment", "application/octet-stream", 0)})},
        {"an attached message is one attachment",
            multipart("", "multipart/mixed",
                {part("0", "text/plain", inlineData("SGk")),
                    [] {
                        // Built by hand because it needs a file name, an attachment id and
                        // children at once, which neither builder offers. The walk stops at this
                        // part: its inner text is neither a body nor an attachment of its own.
                        GmailPart message = part("1", "message/rfc822", byId("M1", 900), {}, "fwd.eml");
                        message.parts = std::vector<GmailPart>{part("1.0", "text/plain", inlineData("aW5uZXI"))};
                        return message;
                    }()}),
            bodies("Hi", std::nullopt, {attachment("1", "fwd.eml", "message/rfc822", 900)})},
        {"a file name of encoded words that decode to nothing is no name",
            part("", "text/plain", inlineData("SGk"), {},
                "=?UTF-8?Q?"
                "?="),
            bodies("Hi", std::nullopt)},
        {"an encoded file name is decoded",
            multipart("", "multipart/mixed",
                {part("0", "application/pdf", byId("A1", 3), {}, "=?UTF-8?Q?R=C3=A4kning.pdf?=")}),
            bodies(std::nullopt, std::nullopt, {attachment("0", "R\u00e4kning.pdf", "application/pdf", 3)})},
        {"data with a line break falls back to the attachment id",
            part("", "text/plain", GmailBody{"T1", 3, "SG\nk"}, {}),
            [] {
                // A line break is outside the base64url alphabet, so the data is refused as a
                // whole and not read up to the break. The id T1 still allows a fetch. No charset
                // is expected, as the part has no Content-Type.
                ExtractedBody found;
                found.pendingTextAttachmentId = "T1";
                return found;
            }()},
        {"data with a line break and no id records nothing", part("", "text/plain", inlineData("SG\nk")),
            brokenDataWithoutId},
        {"empty data is an empty body that later parts do not replace",
            multipart("", "multipart/mixed",
                {part("0", "text/plain", inlineData("")), part("1", "text/plain", inlineData("SGk"))}),
            bodies("", std::nullopt)},
        {"a body part without a body records nothing", part("", "text/html"), ExtractedBody{}},
    };
    for (const WalkCase& row : cases) {
        EXPECT_EQ(GmailMapping::extractBody(row.root), row.expected) << row.name;
    }
}

TEST(GmailPartWalkTest, readsTheCharsetParameter)
{
    // The text before the first semicolon is the media type and is never read as a parameter, so a
    // bare "charset=UTF-8" gives nothing. Parameter names match in any case, spaces and tabs
    // around name and value are dropped, quotes are removed and empty parameters are skipped. The
    // value keeps its case. An empty value counts as absent, as does a missing header.
    const std::vector<std::pair<std::optional<std::string>, std::optional<std::string>>> cases{
        {"text/plain; charset=UTF-8", "UTF-8"},
        {"text/plain; charset=\"UTF-8\"", "UTF-8"},
        {"text/plain; format=flowed; CHARSET=iso-8859-1", "iso-8859-1"},
        {"text/plain;;  charset \t=  utf-8 ", "utf-8"},
        {"text/plain; charset=", std::nullopt},
        {"text/plain; =utf-8", std::nullopt},
        {"text/plain", std::nullopt},
        {"charset=UTF-8", std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto& [contentType, charset] : cases) {
        EXPECT_EQ(GmailMapping::charsetParameter(contentType), charset) << contentType.value_or("(absent)");
    }
}

// findPart returns a pointer into the tree it was given, so the tree must outlive the result.
TEST(GmailPartWalkTest, findsAPartAgainByItsId)
{
    // Two ids occur twice: "dup" at the top and inside part "2", and the empty id on the root and
    // on its last child.
    const GmailPart root = multipart("", "multipart/mixed",
        {multipart("0", "multipart/alternative", {part("0.0", "text/plain"), part("0.1", "text/html")}),
            part("1", "application/pdf"), part("dup", "image/png"),
            multipart("2", "multipart/related", {part("dup", "image/gif")}), part(std::string(), "text/plain")});
    GmailPart withoutId = part("", "text/plain");
    // Makes the id absent, where the builder would leave it empty.
    withoutId.partId.reset();

    // Compares addresses, not contents: the root is tested before its children, so it wins over
    // the last child with the same empty id.
    EXPECT_EQ(GmailMapping::findPart("", root), &root);
    const GmailPart* grandchild = GmailMapping::findPart("0.1", root);
    // Stops the test on a null result, which the next line would dereference.
    ASSERT_TRUE(grandchild);
    EXPECT_EQ(grandchild->mimeType, "text/html");
    EXPECT_EQ(GmailMapping::findPart("3", root), nullptr);
    // Repeated ids: the later sibling's subtree is searched first.
    ASSERT_TRUE(GmailMapping::findPart("dup", root));
    EXPECT_EQ(GmailMapping::findPart("dup", root)->mimeType, "image/gif");
    // An absent id matches nothing, not even the empty string.
    EXPECT_EQ(GmailMapping::findPart("", withoutId), nullptr);
}

}  // namespace
}  // namespace corvane
