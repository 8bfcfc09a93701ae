/*
 * Checks how raw message bytes become a body text, an HTML part and a list of file names. Most
 * tests pass bytes, from fixture files or written inline, through the library decoder and then the
 * record mapping, and compare the result. The last one calls the normalisation step directly to
 * show which headers it rewrites before parsing and which it leaves alone.
 */
#include "Providers/IMAP/IMAPLibraryDecoding.h"
#include "Providers/IMAP/IMAPRecordMapping.h"
#include "Providers/IMAP/MIMENormalization.h"
#include "TestPaths.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace corvane {
namespace {

// Mail as other clients and list software write it, from tests/fixtures/incoming-mail (also the
// seeds of the incoming-mail fuzzer).
std::string fixture(const std::string& name)
{
    // Opened as binary so that the line endings and eight-bit bytes reach the decoder as they are
    // stored.
    std::ifstream file(testing::sourcePath("tests/fixtures/incoming-mail/" + name), std::ios::binary);
    // An ASSERT needs a function returning void, so a missing file is reported here and the test
    // goes on with an empty string.
    EXPECT_TRUE(file) << name;
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

IMAPBody decoded(const std::string& bytes)
{
    return IMAPRecordMapping::body(
        IMAPLibraryDecoding::decodeMessage(bytes), [](std::string_view html) { return "from html: " + std::string(html); });
}

std::vector<std::string> filenames(const IMAPBody& body)
{
    std::vector<std::string> names;
    for (const auto& attachment : body.attachments) {
        names.push_back(attachment.filename);
    }
    return names;
}

TEST(IncomingMailDecoding, FindsTheBodyAndTheFileNamesOfRealWorldMessages)
{
    struct Case {
        const char* file;
        std::string text;
        std::optional<std::string> html;
        std::vector<std::string> attachments;
    };
    // Texts are compared to the last line ending. The line break before a multipart delimiter
    // belongs to the delimiter, which is why some texts end without one. An empty html means that
    // no HTML part was found, and the order of the file names counts.
    const std::vector<Case> cases{
        {"text-without-subtype.eml", "Text utan undertyp.\r\n", std::nullopt, {}},
        {"inline-text-with-filename.eml", "The only text, sent as an inline file.\r\n", std::nullopt, {}},
        {"named-text-without-disposition.eml", "H\u00e4r \u00e4r texten.", std::nullopt, {"report.pdf"}},
        {"boundary-rfc2231.eml", "Plain in pieces.", "<p>HTML in pieces.</p>", {"data.csv"}},
        {"delimiter-trailing-space.eml", "Plain after a padded delimiter.", "<p>HTML after a padded delimiter.</p>", {}},
        {"mbox-from-line.eml", "After an mbox separator.\r\n", std::nullopt, {}},
        {"attachment-name-rfc2047.eml", "See attached.", std::nullopt, {"\u00c4rende p\u00e5sk 2025.pdf"}},
        {"attachment-name-rfc2231.eml", "Two pictures.\r\n",
            std::nullopt, {"foto r\u00f6d.png", "l\u00e5ng rapport om \u00e5ret.pdf"}},
        {"outlook-related.eml", "Hej! Vi ses p\u00e5 m\u00f6tet.\r\n",
            "<html><body><p>Hej! Vi ses p\u00e5 m\u00f6tet.</p><img src=\"cid:image001.png@01DA\"></body></html>\r\n",
            {"image001.png"}},
        {"mailing-list-footer.eml", "The post itself.\r\n\n_______________________________________________\r\n"
                                    "discuss mailing list\r\n",
            std::nullopt, {}},
    };
    for (const Case& c : cases) {
        const IMAPBody body = decoded(fixture(c.file));
        EXPECT_FALSE(body.undecodable) << c.file;
        EXPECT_EQ(body.text, c.text) << c.file;
        EXPECT_EQ(body.html, c.html) << c.file;
        EXPECT_EQ(filenames(body), c.attachments) << c.file;
    }
}

TEST(IncomingMailDecoding, AQuotedPrintableEndingInAnEqualsSignAndOneByteStaysInItsBuffer)
{
    // Under AddressSanitizer the library's decoder read past the end of exactly this message.
    const std::string bytes = fixture("qp-final-equals.eml");
    // Pins the fixture's length, because the case depends on where the message ends; converted
    // line endings or an added newline would turn it into another case.
    ASSERT_EQ(bytes.size(), 45u);
    // At 45 bytes the string is too long for the inline buffer of the common standard libraries,
    // so the copy lies on the heap, where AddressSanitizer can notice a read past its end.
    const std::string heap(bytes.begin(), bytes.end());
    const IMAPBody body = decoded(heap);
    EXPECT_FALSE(body.undecodable);
    // The incomplete escape is kept as literal text; only its first two characters are compared.
    EXPECT_EQ(body.text.substr(0, 2), "=A");
}

TEST(IncomingMailDecoding, ANamedTextPartAfterTheBodyIsAFile)
{
    // The first part has no name and becomes the body. The second is named by its Content-Type,
    // the third by an inline disposition, and both become attachments even though they are plain
    // text. A named text that is the only one in its message stays the body, as the
    // inline-text-with-filename case above shows.
    const IMAPBody body = decoded("MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n"
                                  "--b\r\nContent-Type: text/plain\r\n\r\nbody\r\n"
                                  "--b\r\nContent-Type: text/plain; name=log.txt\r\n\r\nlog\r\n"
                                  "--b\r\nContent-Type: text/plain\r\nContent-Disposition: inline; filename=x.txt\r\n\r\nx\r\n"
                                  "--b--\r\n");
    EXPECT_EQ(body.text, "body");
    EXPECT_EQ(filenames(body), (std::vector<std::string>{"log.txt", "x.txt"}));
}

TEST(IncomingMailDecoding, NormalisationRewritesOnlyWhatTheParserCannotRead)
{
    // Each pair is input and expected output. The mbox line goes, but "From :" is a header field
    // and stays. An encoded boundary such as utf-8''a%20b is decoded to "a b", quoted and moved to
    // the end of the field, and the pieces "a" and "b" join to "ab". A boundary holding %22, which
    // decodes to a quotation mark, is left as it was, and so is a Content-Type line after the
    // blank line, since that is body text.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"From a@b Tue Mar  4 10:00:00 2025\r\nSubject: x\r\n\r\nbody", "Subject: x\r\n\r\nbody"},
        {"From : a@b\r\n\r\nbody", "From : a@b\r\n\r\nbody"},
        {"Content-Type: multipart/mixed;\r\n boundary*=utf-8''a%20b; charset=x\r\n\r\n",
            "Content-Type: multipart/mixed; charset=x; boundary=\"a b\"\r\n\r\n"},
        {"Content-type: multipart/mixed; boundary*0=\"a\"; boundary*1=b\n\n",
            "Content-Type: multipart/mixed; boundary=\"ab\"\n\n"},
        {"Content-Type: multipart/mixed; boundary*=utf-8''%22\r\n\r\n",
            "Content-Type: multipart/mixed; boundary*=utf-8''%22\r\n\r\n"},
        {"Subject: x\r\n\r\nContent-Type: multipart/mixed; boundary*=a''b\r\n",
            "Subject: x\r\n\r\nContent-Type: multipart/mixed; boundary*=a''b\r\n"},
    };
    // A boundary the parser can already read gives an empty result, meaning there is nothing to
    // rewrite.
    EXPECT_FALSE(MIMENormalization::normalized("Content-Type: multipart/mixed; boundary=plain\r\n\r\n"));
    for (const auto& [message, expected] : cases) {
        // An empty result stands for the unchanged message, so the cases that expect no rewrite
        // compare the input with itself.
        EXPECT_EQ(MIMENormalization::normalized(message).value_or(message), expected) << message;
    }
}

}  // namespace
}  // namespace corvane
