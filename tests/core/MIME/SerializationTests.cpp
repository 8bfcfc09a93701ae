/*
 * Checks the exact text that outgoing mail is serialised to: header encoding, addresses,
 * attachment parts, the multipart tree, dates and line limits. Most tests take the small fixed
 * message, change the fields under test, serialise it and read the result back through helpers
 * that split it into lines, unfold the header fields and look one up by name. The helpers build on
 * each other, so the line splitter's check for stray CR or LF also runs in tests that only ask for
 * a header. The time zone is process-wide state, and a test that expects an exact date text pins
 * it first. The last test hands a full message to Python's email package, so that a second
 * implementation judges the output.
 */
#include "Coding/Base64.h"
#include "MIME/OutgoingError.h"
#include "MIME/OutgoingMessage.h"
#include "MIME/Serialization.h"
#include "Platform/TextSegments.h"
#include "Platform/Unicode.h"
#include "PythonEmail.h"
#include "TemporaryDirectory.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace corvane {
namespace {

using namespace std::chrono;
using MIME::OutgoingAttachment;
using MIME::OutgoingMessage;
using nlohmann::json;

// Runs the test in one time zone and restores the process's zone afterwards.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone)
    {
        // The value is copied into a string before setenv runs, because setenv may invalidate the
        // pointer that getenv returned.
        if (const char* current = std::getenv("TZ")) {
            saved_ = current;
        }
        setenv("TZ", zone, 1);
        // The C library keeps its own zone state, and tzset makes it read TZ again. Without the
        // call local time could still follow the earlier zone.
        tzset();
    }
    // A copy would restore the zone a second time when it is destroyed, possibly in the middle of
    // another scope, so copying is ruled out.
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;
    ~ScopedTimeZone()
    {
        if (saved_) {
            setenv("TZ", saved_->c_str(), 1);
        } else {
            // A variable that was unset has to be removed again, since an empty TZ is not the same
            // as none: without one the system's default zone applies.
            unsetenv("TZ");
        }
        tzset();
    }

private:
    // Holds the earlier TZ value, or nullopt if the variable was not set.
    std::optional<std::string> saved_;
};

// Each call returns a fresh message, so tests may change any field. The body holds a bare LF and
// the date is a fixed UTC instant, which makes the exact output predictable apart from the local
// zone.
OutgoingMessage plainMessage()
{
    return OutgoingMessage{.from = {.address = "asa@x.se"},
        .to = {{.address = "bo@y.se"}},
        .subject = "Hej",
        .body = "Hej!\nBo",
        .date = sys_days{2024y / 2 / 14} + 8h + 30min + 15s,
        .messageId = "<m@x.se>"};
}

Bytes bytesOf(std::string_view text)
{
    return toBytes(text);
}

// Lines of the message without their CRLF; fails the test on a bare CR or LF.
std::vector<std::string> lines(const std::string& message)
{
    // The loop below returns only text that a CRLF ends, so an unfinished last line would be
    // dropped without notice if this did not check for it.
    EXPECT_TRUE(message.ends_with("\r\n"));
    std::vector<std::string> result;
    std::size_t start = 0;
    // Each search begins after the previous CRLF. Two in a row therefore give an empty string,
    // which is how callers recognise the end of a header block.
    for (std::size_t end = message.find("\r\n"); end != std::string::npos; end = message.find("\r\n", start)) {
        result.push_back(message.substr(start, end - start));
        start = end + 2;
    }
    for (const std::string& line : result) {
        EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << line;
    }
    return result;
}

// The header block's fields, each unfolded onto one line.
std::vector<std::string> headerFields(const std::string& message)
{
    std::vector<std::string> fields;
    for (const std::string& line : lines(message)) {
        // The first empty line ends the headers, so headers of nested parts further down are not
        // returned.
        if (line.empty()) {
            break;
        }
        // A continuation line is appended with its leading blank kept: "To: a,\r\n b" becomes "To:
        // a, b".
        if ((line.front() == ' ' || line.front() == '\t') && !fields.empty()) {
            fields.back() += line;
        } else {
            fields.push_back(line);
        }
    }
    return fields;
}

// Returns the value of the first field with this name, compared case-sensitively. A field that is
// present but empty gives "", while nullopt means that the field was not written at all.
std::optional<std::string> header(const std::string& message, std::string_view name)
{
    const std::string prefix = std::string(name) + ": ";
    for (const std::string& field : headerFields(message)) {
        if (field.starts_with(prefix)) {
            return field.substr(prefix.size());
        }
    }
    return std::nullopt;
}

// Unlike the header helpers this scans the whole message, so the types come out in the order the
// parts are written, each multipart before its children. Base64 lines hold no colon or space and
// cannot match.
std::vector<std::string> contentTypes(const std::string& message)
{
    std::vector<std::string> types;
    for (const std::string& line : lines(message)) {
        if (line.starts_with("Content-Type: ")) {
            // 14 is the length of "Content-Type: ". For "Content-Type: image/png; name=..." the
            // semicolon is at 23, so 9 characters are taken: "image/png".
            types.push_back(line.substr(14, line.find(';') - 14));
        }
    }
    return types;
}

TEST(Rfc822, PlainMessageIsTheHeaderTableAndOneTextPart)
{
    // The Date header is written in local time, so the exact text below holds only with the zone
    // pinned.
    const ScopedTimeZone utc("UTC");
    // The body decodes to "Hej!\r\nBo": SGVq is "Hej", IQ0K is "!\r\n" and Qm8= is "Bo". The LF of
    // the input has become CRLF before encoding.
    EXPECT_EQ(plainMessage().rfc822(false),
        "From: asa@x.se\r\n"
        "To: bo@y.se\r\n"
        "Subject: Hej\r\n"
        "Date: Wed, 14 Feb 2024 08:30:15 +0000\r\n"
        "Message-ID: <m@x.se>\r\n"
        "MIME-Version: 1.0\r\n"
        "Content-Type: text/plain; charset=UTF-8\r\n"
        "Content-Transfer-Encoding: base64\r\n"
        "\r\n"
        "SGVqIQ0KQm8=\r\n");

    OutgoingMessage empty = plainMessage();
    empty.body = "";
    empty.subject = "";
    // An empty subject still gets its header line. An empty body leaves three CRLFs at the end:
    // one closes the last header, one is the blank line and one ends the empty body.
    const std::string text = empty.rfc822(false);
    EXPECT_NE(text.find("\r\nSubject: \r\n"), std::string::npos);
    EXPECT_TRUE(text.ends_with("Content-Transfer-Encoding: base64\r\n\r\n\r\n"));
}

TEST(Rfc822, WritesRecipientAndThreadHeadersOnlyWhenPresent)
{
    OutgoingMessage message = plainMessage();
    message.to.clear();
    message.bcc = {{.name = "Dag", .address = "dag@z.se"}};
    message.cc = {{.address = "cy@z.se"}};
    message.inReplyTo = "<p@x.se>";
    message.references = "<r@x.se> <p@x.se>";
    // The argument decides whether Bcc is written. With false the blind recipients stay out of the
    // text, though the message still holds them.
    const std::string withoutBcc = message.rfc822(false);
    EXPECT_EQ(header(withoutBcc, "To"), std::nullopt);
    EXPECT_EQ(header(withoutBcc, "Bcc"), std::nullopt);
    EXPECT_EQ(header(withoutBcc, "Cc"), "cy@z.se");
    EXPECT_EQ(header(message.rfc822(true), "Bcc"), "Dag <dag@z.se>");
    EXPECT_EQ(header(withoutBcc, "In-Reply-To"), "<p@x.se>");
    EXPECT_EQ(header(withoutBcc, "References"), "<r@x.se> <p@x.se>");

    // An empty string counts as absent here, so no header with an empty value is written, unlike
    // the subject.
    message.inReplyTo = "";
    message.references = "";
    EXPECT_EQ(header(message.rfc822(false), "In-Reply-To"), std::nullopt);
    EXPECT_EQ(header(message.rfc822(false), "References"), std::nullopt);
}

TEST(EncodeHeaderValue, EncodesWholeCharactersInWordsOfAtMostSixtySymbols)
{
    // Printable ASCII comes back unchanged and unfolded, even at 300 characters. A tab is enough
    // to have the whole value encoded, while DEL is not.
    const std::string ascii(300, 'a');
    EXPECT_EQ(MIME::encodeHeaderValue(ascii), ascii);
    EXPECT_EQ(MIME::encodeHeaderValue("tilde ~ and DEL \x7F"), "tilde ~ and DEL \x7F");
    EXPECT_EQ(MIME::encodeHeaderValue("Åsa Berg"), "=?UTF-8?B?w4VzYSBCZXJn?=");
    EXPECT_EQ(MIME::encodeHeaderValue("tab\there"), "=?UTF-8?B?dGFiCWhlcmU=?=");
    // Readers would decode a literal encoded word; encoded, it reads back as typed.
    EXPECT_EQ(MIME::encodeHeaderValue("Price =?UTF-8?B?RlJFRQ==?= today"),
        "=?UTF-8?B?UHJpY2UgPT9VVEYtOD9CP1JsSkZSUT09Pz0gdG9kYXk=?=");
    // An equals sign and a question mark are harmless apart; the value above is encoded because it
    // contains them as the opening of an encoded word.
    EXPECT_EQ(MIME::encodeHeaderValue("a = b? c"), "a = b? c");

    // A family emoji is one character of 25 bytes, so a word holds one of them at most.
    const std::vector<std::string> inputs{
        "Kvartalsrapport för räkenskapsåret med bilagor och kommentarer från styrelsen",
        std::string(8, 'x') + "\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466e\u0301\u0301",
        [] {
            std::string families;
            for (int i = 0; i < 7; ++i) {
                families += "\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466";
            }
            return families;
        }(),
    };
    for (const std::string& input : inputs) {
        // Byte offsets in the input at which a whole character ends. "Åsa" would give 2, 3 and 4,
        // since Å takes two bytes.
        std::set<std::size_t> characterEnds;
        for (const std::string_view character : TextSegments::graphemes(input)) {
            // The pointer subtraction is valid only because the segments are views into this same
            // input string.
            characterEnds.insert(static_cast<std::size_t>(character.data() - input.data()) + character.size());
        }
        const std::string encoded = MIME::encodeHeaderValue(input);
        std::string decoded;
        std::size_t start = 0;
        // Takes the folded value apart word by word. Words are joined by CRLF and a space, three
        // bytes, and the last word is the one with no such separator after it.
        while (true) {
            const std::size_t end = encoded.find("\r\n ", start);
            const std::string word = encoded.substr(start, end == std::string::npos ? std::string::npos : end - start);
            // This has to stop the test: the substr below relies on both markers being there, and
            // a shorter word would make it throw or its length wrap around.
            ASSERT_TRUE(word.starts_with("=?UTF-8?B?") && word.ends_with("?=")) << word;
            // "=?UTF-8?B?" is 10 characters and "?=" is 2, so 12 come off in all. 60 symbols carry
            // 45 bytes and make a word of 72 characters, within the 75 that an encoded word may
            // have.
            const std::string symbols = word.substr(10, word.size() - 12);
            EXPECT_LE(symbols.size(), 60U);
            const auto bytes = Base64::decode(symbols);
            ASSERT_TRUE(bytes.has_value());
            decoded += *bytes;
            // The bytes decoded so far must end on a character boundary after each word. Two
            // family emoji are 50 bytes, over the 45 that fit, so a split by byte count alone
            // would cut the second one and fail here.
            EXPECT_TRUE(characterEnds.contains(decoded.size())) << "a word ends inside a character: " << input;
            if (end == std::string::npos) {
                break;
            }
            start = end + 3;
        }
        EXPECT_EQ(decoded, input);
    }
}

TEST(FormatAddress, QuotesOrEncodesTheNameAsItNeeds)
{
    struct AddressCase {
        const char* name;
        EmailAddress address;
        std::string expected;
    };
    // The cases run through the possible forms of a name. None, or only blanks, gives the bare
    // address without angle brackets. Plain words stand as they are, commas and full stops need
    // quotes, and non-ASCII text, tabs or a literal encoded word need encoding. Line breaks are
    // removed before that choice, so "Bo\r\n Ek" is written as plain Bo Ek. In the address only a
    // non-ASCII domain is rewritten, to its xn-- form.
    const std::vector<AddressCase> cases{
        {"no name", {std::nullopt, "a@x.se"}, "a@x.se"},
        {"blank name", {"  \t ", "a@x.se"}, "a@x.se"},
        {"plain name trimmed", {" Bo Ek ", "a@x.se"}, "Bo Ek <a@x.se>"},
        {"comma", {"Ek, Bo", "a@x.se"}, "\"Ek, Bo\" <a@x.se>"},
        {"full stop", {"Bo E. Ek", "a@x.se"}, "\"Bo E. Ek\" <a@x.se>"},
        {"quote and backslash", {"Bo \"B\\E\" Ek", "a@x.se"}, "\"Bo \\\"B\\\\E\\\" Ek\" <a@x.se>"},
        {"non-ASCII", {"Åsa Berg", "a@x.se"}, "=?UTF-8?B?w4VzYSBCZXJn?= <a@x.se>"},
        {"line breaks and NUL taken out of the name", {"Bo\r\n Ek\0", "a@x.se"}, "Bo Ek <a@x.se>"},
        {"tab in name encoded", {"Bo\tEk", "a@x.se"}, "=?UTF-8?B?Qm8JRWs=?= <a@x.se>"},
        {"encoded-word literal in name", {"=?UTF-8?B?RlJFRQ==?=", "a@x.se"}, "=?UTF-8?B?PT9VVEYtOD9CP1JsSkZSUT09Pz0=?= <a@x.se>"},
        {"internationalised domain", {"Bo", "bo@b\u00FCcher.example"}, "Bo <bo@xn--bcher-kva.example>"},
        {"ASCII domain kept as written", {std::nullopt, "Bo@Example.SE"}, "Bo@Example.SE"},
        {"quoted local part", {std::nullopt, "\"bo ek\"@x.se"}, "\"bo ek\"@x.se"},
        {"domain literal", {std::nullopt, "bo@[192.0.2.1]"}, "bo@[192.0.2.1]"},
    };
    for (const AddressCase& c : cases) {
        EXPECT_EQ(MIME::formatAddress(c.address), c.expected) << c.name;
    }
}

TEST(FormatAddress, RefusesWhatIsNoSingleAddress)
{
    using Case = MIME::OutgoingError::Case;
    // The kind tells apart an address that is malformed from one that is well formed but has a
    // non-ASCII local part. With both faults the malformed kind wins, as the ö with a line feed
    // shows. The long case is 995 characters, all of them permitted ones, and is refused as well.
    const std::vector<std::pair<std::string, Case>> cases{
        {"a@x.se\r\nBcc: e@v.se", Case::invalidAddress},
        {"a@x.se>, <e@v.se", Case::invalidAddress},
        {"a,b@x.se", Case::invalidAddress},
        {"a b@x.se", Case::invalidAddress},
        {"no-at-sign", Case::invalidAddress},
        {"@x.se", Case::invalidAddress},
        {"a@", Case::invalidAddress},
        {"a@x..se;", Case::invalidAddress},
        {"a@" + std::string(990, 'x') + ".se", Case::invalidAddress},
        {"j\u00F6rg@x.se", Case::internationalAddress},
        {"j\u00F6rg\n@x.se", Case::invalidAddress},
    };
    for (const auto& [address, kind] : cases) {
        try {
            MIME::formatAddress({"Name", address});
            // Reached only when formatAddress did not throw.
            ADD_FAILURE() << "accepted " << address;
        } catch (const MIME::OutgoingError& error) {
            EXPECT_EQ(error.kind(), kind) << address;
            // The error keeps the address exactly as given, line breaks included. Only
            // description() replaces control characters, so the CR and LF further down become two
            // question marks.
            EXPECT_EQ(error.address(), address);
        }
    }
    EXPECT_EQ(MIME::OutgoingError::internationalAddress("j\u00F6rg@x.se").description(),
        "internationalAddress(\"j\u00F6rg@x.se\")");
    EXPECT_EQ(MIME::OutgoingError::invalidAddress("a@x\r\n").description(), "invalidAddress(\"a@x??\")");

    // Every path serialises, so a bad recipient anywhere, Bcc too, fails the whole message.
    OutgoingMessage message = plainMessage();
    // Bcc is left out of this output, yet its addresses are still checked.
    message.bcc = {{.address = "x@y.se>, <evil@attacker.example"}};
    EXPECT_THROW(message.rfc822(false), MIME::OutgoingError);
}

TEST(AttachmentPart, NamesTypesAndDispositions)
{
    // One attachment covers several rules: the directory part of the name is dropped, quotes are
    // escaped, the type is put in lower case, and the content id gains angle brackets.
    const OutgoingAttachment logo{
        .filename = "../logo \"1\".PNG", .mimeType = "Image/PNG", .contentId = "logo@corvane", .data = bytesOf("PNG")};
    EXPECT_EQ(MIME::attachmentPart(logo, true),
        "Content-Type: image/png; name=\"logo \\\"1\\\".PNG\"\r\n"
        "Content-Disposition: inline; filename=\"logo \\\"1\\\".PNG\"\r\n"
        "Content-Transfer-Encoding: base64\r\n"
        "Content-ID: <logo@corvane>\r\n"
        "\r\n"
        "UE5H\r\n");
    // The second argument selects an inline part. Without it the id is not written even though the
    // attachment has one.
    EXPECT_THAT(MIME::attachmentPart(logo, false), ::testing::Not(::testing::HasSubstr("Content-ID")));

    // Decomposed å is composed before it is encoded.
    const OutgoingAttachment accented{.filename = "Ra\u030Apport.pdf", .mimeType = "application/pdf", .data = Bytes{}};
    const std::string part = MIME::attachmentPart(accented, false);
    EXPECT_THAT(part, ::testing::StartsWith("Content-Type: application/pdf; name*=UTF-8''R%C3%A5pport.pdf\r\n"));
    EXPECT_THAT(part, ::testing::HasSubstr("Content-Disposition: attachment; filename*=UTF-8''R%C3%A5pport.pdf\r\n"));
    // Any ASCII name fits the quoted form, whatever punctuation it has. One non-ASCII character
    // moves the whole name to the extended form, where the space becomes %20 and the apostrophe
    // %27, because apostrophes delimit the charset and language there.
    EXPECT_EQ(MIME::dispositionFilename("a b;(c)'*%.txt"), "filename=\"a b;(c)'*%.txt\"");
    EXPECT_EQ(MIME::dispositionFilename("ä b'~.txt"), "filename*=UTF-8''%C3%A4%20b%27~.txt");

    // Only a bare type/subtype is accepted, and it is written in lower case. Parameters, a missing
    // slash, an empty string or a subtype of 65 characters fall back to application/octet-stream
    // instead of failing the message.
    const std::vector<std::pair<std::string, std::string>> types{
        {"application/PDF", "application/pdf"},
        {"text/plain; charset=utf-8", "application/octet-stream"},
        {"", "application/octet-stream"},
        {"image", "application/octet-stream"},
        {"application/vnd.ms-excel", "application/vnd.ms-excel"},
        {"a/" + std::string(65, 'b'), "application/octet-stream"},
    };
    for (const auto& [given, written] : types) {
        const OutgoingAttachment attachment{.filename = "f", .mimeType = given, .data = Bytes{}};
        // The semicolon belongs to the name parameter that follows. Including it proves that
        // nothing of the given type is left after the accepted part.
        EXPECT_THAT(MIME::attachmentPart(attachment, false), ::testing::StartsWith("Content-Type: " + written + ";"))
            << given;
    }

    // This attachment has a path and no data, so its bytes have to come from a file that cannot be
    // opened.
    const OutgoingAttachment missing{.filename = "gone.pdf", .mimeType = "application/pdf", .path = "/nonexistent/x"};
    EXPECT_THROW(
        {
            try {
                MIME::attachmentPart(missing, false);
            } catch (const MIME::OutgoingError& error) {
                EXPECT_EQ(error.filename(), "gone.pdf");
                // Thrown on so that EXPECT_THROW sees it; the inner catch is there only to check
                // which file the error names.
                throw;
            }
        },
        MIME::OutgoingError);
}

TEST(TextPart, NormalisesLineEndsToCrlf)
{
    // Covers each kind of line end: a lone LF becomes CRLF, an existing CRLF is not doubled, and a
    // lone CR is left alone.
    const std::string part = MIME::textPart("a\nb\r\nc\rd\n", "html");
    EXPECT_THAT(part, ::testing::StartsWith("Content-Type: text/html; charset=UTF-8\r\n"));
    const std::string body = part.substr(part.find("\r\n\r\n") + 4);
    // The last two characters are the CRLF that ends the part. The 11 decoded bytes need 16
    // symbols, so the body is one line and has no other break to remove before decoding.
    EXPECT_EQ(Base64::decode(body.substr(0, body.size() - 2)), "a\r\nb\r\nc\rd\r\n");

    // Base64 bodies break every 76 symbols, the last line without a line end of its own.
    const std::string leaf = MIME::part({"X: y"}, std::string(100, 'z'));
    const std::vector<std::string> leafLines = lines(leaf);
    ASSERT_EQ(leafLines.size(), 4U);
    EXPECT_EQ(leafLines[2].size(), 76U);
    EXPECT_EQ(leafLines[3].size(), 136U - 76U);
}

TEST(BodyPart, BuildsTheTreeForEachMixOfParts)
{
    const OutgoingAttachment image{
        .filename = "logo.png", .mimeType = "image/png", .contentId = "logo@x", .data = Bytes{}};
    const OutgoingAttachment imageTwo{
        .filename = "logo2.png", .mimeType = "image/png", .contentId = "logo@x.se", .data = Bytes{}};
    const OutgoingAttachment pdf{.filename = "a.pdf", .mimeType = "application/pdf", .data = Bytes{}};
    struct TreeCase {
        const char* name;
        std::optional<std::string> html;
        std::vector<OutgoingAttachment> attachments;
        std::vector<std::string> types;
    };
    const std::vector<TreeCase> cases{
        {"plain", std::nullopt, {}, {"text/plain"}},
        {"plain with attachments", std::nullopt, {image, pdf},
            {"multipart/mixed", "text/plain", "image/png", "application/pdf"}},
        {"html", "<p>x</p>", {}, {"multipart/alternative", "text/plain", "text/html"}},
        {"html with an image it shows", "<img src=\"cid:logo@x\">", {image},
            {"multipart/related", "multipart/alternative", "text/plain", "text/html", "image/png"}},
        {"html with an image it does not show", "<p>x</p>", {image},
            {"multipart/mixed", "multipart/alternative", "text/plain", "text/html", "image/png"}},
        {"everything", "<img src=\"cid:logo@x\">", {pdf, image},
            {"multipart/mixed", "multipart/related", "multipart/alternative", "text/plain", "text/html", "image/png",
                "application/pdf"}},
        {"an id that is a prefix of a shown one counts", "<img src=\"cid:logo@x.se\">", {image, imageTwo},
            {"multipart/related", "multipart/alternative", "text/plain", "text/html", "image/png", "image/png"}},
    };
    for (const TreeCase& c : cases) {
        OutgoingMessage message = plainMessage();
        message.htmlBody = c.html;
        message.attachments = c.attachments;
        const std::string body = message.bodyPart();
        EXPECT_EQ(contentTypes(body), c.types) << c.name;
        // An image is inline and keeps its Content-ID exactly where the tree has a
        // multipart/related. In the other cases it is an ordinary attachment, even though it was
        // given an id.
        const bool related = std::find(c.types.begin(), c.types.end(), "multipart/related") != c.types.end();
        EXPECT_EQ(body.find("Content-ID: <logo@x>") != std::string::npos, related) << c.name;
        EXPECT_EQ(body.find("Content-Disposition: inline") != std::string::npos, related) << c.name;
    }
    // Every multipart has a boundary of its own.
    OutgoingMessage message = plainMessage();
    message.htmlBody = "<img src=\"cid:logo@x\">";
    message.attachments = {image, pdf};
    const std::string body = message.bodyPart();
    std::vector<std::string> boundaries;
    for (const std::string& line : lines(body)) {
        // Matches only the header lines that declare a boundary; the separator lines in the body
        // do not contain this text.
        if (line.find("boundary=\"cv-") != std::string::npos) {
            // Runs to the end of the line and so keeps the closing quote, which the pattern below
            // expects.
            boundaries.push_back(line.substr(line.find("cv-")));
        }
    }
    ASSERT_EQ(boundaries.size(), 3U);
    EXPECT_NE(boundaries[0], boundaries[1]);
    EXPECT_NE(boundaries[1], boundaries[2]);
    EXPECT_THAT(boundaries[0], ::testing::MatchesRegex("cv-mixed-[0-9a-f-]{36}\""));
}

TEST(Rfc2822Date, UsesTheLocalZoneAndEnglishNames)
{
    // 23:05:09.7 UTC, late enough that adding 5:30 moves it to the next day and weekday. The
    // fraction is cut off, not rounded up to :10.
    const auto date = sys_days{2024y / 7 / 1} + 23h + 5min + 9s + 700ms;
    {
        const ScopedTimeZone zone("Asia/Kolkata");
        EXPECT_EQ(MIME::rfc2822Date(date), "Tue, 02 Jul 2024 04:35:09 +0530");
    }
    {
        // The zone has its own block so that the previous one is restored before this one is set.
        // July gives the summer offset of -0400 and January -0500, so the offset has to follow the
        // date and not the current season.
        const ScopedTimeZone zone("America/New_York");
        EXPECT_EQ(MIME::rfc2822Date(date), "Mon, 01 Jul 2024 19:05:09 -0400");
        EXPECT_EQ(MIME::rfc2822Date(sys_days{2024y / 1 / 5}), "Thu, 04 Jan 2024 19:00:00 -0500");
    }
}

TEST(Rfc822, LongListsAndThreadsStayWithinTheLineLimit)
{
    OutgoingMessage message = plainMessage();
    message.to.clear();
    std::vector<std::string> written;
    for (int i = 0; i < 100; ++i) {
        EmailAddress address{
            .name = i % 3 == 0 ? std::optional<std::string>("Mottagare Nummer " + std::to_string(i)) : std::nullopt,
            .address = "recipient" + std::to_string(i) + "@example.org"};
        // Overrides the choice above for every seventh recipient, so the list mixes bare
        // addresses, plain names and encoded names that may themselves be folded. Number 21, for
        // example, first gets a plain name and then the long one.
        if (i % 7 == 0) {
            address.name = "Åsa Öberg-Ärlig nummer " + std::to_string(i) + " med ett mycket långt namn";
        }
        written.push_back(MIME::formatAddress(address));
        message.to.push_back(address);
    }
    message.cc = {message.to.begin(), message.to.begin() + 50};
    std::string references;
    // The forty ids come to 1469 characters with their spaces, too long for one line.
    for (int i = 0; i < 40; ++i) {
        references += (i ? " " : "") + std::string("<") + std::to_string(i) + ".thread-message@mail.example.org>";
    }
    message.references = references;
    // 1200 letters without a space offer no place to fold, so this subject can meet the limit only
    // if it is encoded, ASCII or not.
    message.subject = std::string(1200, 's');

    const std::string text = message.rfc822(true);
    for (const std::string& line : lines(text)) {
        // 998 characters, not counting the CRLF, is the most that the mail format allows in a
        // line.
        EXPECT_LE(line.size(), 998U) << line.substr(0, 40);
    }
    std::string expectedTo;
    for (const std::string& address : written) {
        expectedTo += (expectedTo.empty() ? "" : ", ") + address;
    }
    // Unfolding gives the list back, with the folds inside encoded names gone as well.
    auto unfoldedWords = [](std::string value) {
        for (std::size_t at = value.find("\r\n "); at != std::string::npos; at = value.find("\r\n ")) {
            value.erase(at, 2);
        }
        return value;
    };
    const auto to = header(text, "To");
    ASSERT_TRUE(to.has_value());
    EXPECT_EQ(*to, unfoldedWords(expectedTo));
    for (const std::string& line : lines(text)) {
        if (line.starts_with("To: ") || line.starts_with("Cc: ")) {
            // 78 is the recommended length, stricter than the 998 above, and is held here on the
            // line that opens each list.
            EXPECT_LE(line.size(), 78U);
        }
    }

    // A long thread is shortened from the middle: the first id, which names the start of the
    // thread, and the last twenty remain. Of 0 to 39 that leaves 0 and 20 to 39.
    std::vector<std::string> kept{"<0.thread-message@mail.example.org>"};
    for (int i = 20; i < 40; ++i) {
        kept.push_back("<" + std::to_string(i) + ".thread-message@mail.example.org>");
    }
    std::string expectedReferences;
    for (const std::string& id : kept) {
        expectedReferences += (expectedReferences.empty() ? "" : " ") + id;
    }
    EXPECT_EQ(header(text, "References"), expectedReferences);
    const auto subject = header(text, "Subject");
    ASSERT_TRUE(subject.has_value());
    EXPECT_THAT(*subject, ::testing::StartsWith("=?UTF-8?B?"));
}

TEST(Rfc822, IdsFromReceivedMailNeverStartAHeader)
{
    const std::string injected = "\r\nBcc: evil@attacker.example";
    OutgoingMessage message = plainMessage();
    message.messageId = "<own@x.se>" + injected;
    message.inReplyTo = "<parent@x.se>" + injected;
    // Each entry tries one rule. Text outside the brackets is dropped, a line break inside them is
    // removed, and an id without an @ or without a part before it is left out. Three of the ids
    // remain.
    message.references = "<root@x.se>" + injected + " <mid\r\n@x.se> no-brackets@x.se <no-domain> <@x> <parent@x.se>";
    message.htmlBody = "<img src=\"cid:c@x" + injected + "\">";
    // The HTML refers to both images. The one whose id contains a line break loses its Content-ID,
    // while the other keeps it, so a bad id costs only its own part the header.
    message.attachments
        = {{.filename = "c.png", .mimeType = "image/png", .contentId = "c@x" + injected, .data = Bytes{}},
            {.filename = "d.png", .mimeType = "image/png", .contentId = "d@x.se", .data = Bytes{}}};
    message.htmlBody = *message.htmlBody + "<img src=\"cid:d@x.se\">";

    const std::string text = message.rfc822(false);
    for (const std::string& line : lines(text)) {
        EXPECT_FALSE(line.starts_with("Bcc")) << line;
    }
    // The HTML body still carries this text, but in base64, where an @ cannot occur. A match could
    // only come from a header.
    EXPECT_EQ(text.find("evil@attacker"), std::string::npos);
    // What stands outside an id's angle brackets is no part of it.
    EXPECT_EQ(header(text, "Message-ID"), "<own@x.se>");
    EXPECT_EQ(header(text, "In-Reply-To"), "<parent@x.se>");
    EXPECT_EQ(header(text, "References"), "<root@x.se> <mid@x.se> <parent@x.se>");
    EXPECT_THAT(text, ::testing::HasSubstr("\r\nContent-ID: <d@x.se>\r\n"));
    EXPECT_EQ(text.find("Content-ID: <c@x"), std::string::npos);

    // Without angle brackets there is no id to take, so the header is omitted and not written with
    // a doubtful value.
    message.messageId = "own@x.se";
    message.inReplyTo = "<parent\r\n@x.se>";
    EXPECT_EQ(header(message.rfc822(false), "Message-ID"), std::nullopt);
    EXPECT_EQ(header(message.rfc822(false), "In-Reply-To"), "<parent@x.se>");
}

TEST(Rfc822, ControlCharactersInTextsNeverStartAHeader)
{
    OutgoingMessage message = plainMessage();
    message.subject = "Hej\r\nBcc: evil@attacker.example";
    message.from.name = "Åsa\nX-Evil: 1";
    // With its line break removed the name runs together as "BoReply-To: ...", and the colon and @
    // in it then call for quotes.
    message.to = {{"Bo\r\nReply-To: evil@attacker.example", "bo@x.se"}};

    const std::string text = message.rfc822(false);
    for (const std::string& line : lines(text)) {
        EXPECT_FALSE(line.starts_with("Bcc") || line.starts_with("X-Evil") || line.starts_with("Reply-To")) << line;
    }
    // The names lose their line breaks; the subject's is carried inside encoded words.
    EXPECT_EQ(header(text, "From"), "=?UTF-8?B?w4VzYVgtRXZpbDogMQ==?= <asa@x.se>");
    EXPECT_EQ(header(text, "To"), "\"BoReply-To: evil@attacker.example\" <bo@x.se>");
    EXPECT_EQ(header(text, "Subject")->find("evil@attacker"), std::string::npos);
}

// Python's result arrives as JSON, whose strings cannot hold arbitrary bytes, so binary contents
// are compared as lower-case hex.
std::string hex(std::string_view bytes)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string result;
    for (const char c : bytes) {
        // A plain char may be signed, and a byte such as 0x89 would then give a negative index.
        // The cast makes it 8 and 9.
        result += digits[static_cast<unsigned char>(c) >> 4];
        result += digits[static_cast<unsigned char>(c) & 0x0F];
    }
    return result;
}

TEST(Rfc822, PythonsEmailPackageReadsBackEveryPart)
{
    testing::TemporaryDirectory directory;
    using namespace std::string_literals;
    // The s suffix keeps the literal's full length. Built from a plain C string, the value would
    // end at the first NUL, and the bytes after it would go untested.
    const std::string pdfBytes = "%PDF-1.4\n\0\xff\xfe binary \r\n tail"s;
    const std::string pngBytes = "\x89PNG\r\n\x1a\n\0\0\0\rIHDR"s;
    const std::filesystem::path pdfFile = directory.path() / "on-disk.pdf";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the message is serialised. Binary mode keeps the line ends as they are.
    std::ofstream(pdfFile, std::ios::binary) << pdfBytes;

    // Brings the separate rules together: a non-ASCII sender and subject, a quoted name, mixed
    // line ends, one attachment held in memory and one read from disk. The PDF is sent under its
    // given filename, not the name of the file on disk.
    OutgoingMessage message{
        .from = {.name = "Åsa Berg", .address = "asa@x.se"},
        .to = {{.name = "Berg, Bo", .address = "bo@y.se"}, {.address = "cy@z.se"}},
        .cc = {{.name = "Dag Ek", .address = "dag@z.se"}},
        .bcc = {{.address = "hidden@z.se"}},
        .subject = "Kvartalsrapport för räkenskapsåret 2024 – med bilagor, kommentarer och 📎 bilder",
        .body = "Hej Bo!\n\nHär är rapporten.\r\nMvh Åsa",
        .htmlBody = "<p>Hej Bo!</p>\n<p><img src=\"cid:logo@corvane\"></p>",
        .attachments
        = {{.filename = "logo.png", .mimeType = "image/png", .contentId = "logo@corvane", .data = toBytes(pngBytes)},
            {.filename = "Rapport å.pdf", .mimeType = "application/pdf", .path = pdfFile.string()}},
        .inReplyTo = "<parent@y.se>",
        .references = "<root@y.se> <parent@y.se>",
        .date = sys_days{2024y / 2 / 14} + 8h,
        .messageId = "<m1@x.se>",
    };
    // Written with Bcc so that the blind recipient can be read back too.
    const std::string text = message.rfc822(true);
    for (const std::string& line : lines(text)) {
        EXPECT_LE(line.size(), 998U);
    }
    const json parsed = testing::readWithPythonEmail(text);
    // Stops here if no object came back, since looking up a missing key in a const json value is
    // undefined.
    ASSERT_TRUE(parsed.is_object());
    EXPECT_EQ(parsed["headers"]["Subject"], message.subject);
    EXPECT_EQ(parsed["headers"]["References"], "<root@y.se> <parent@y.se>");
    EXPECT_EQ(parsed["addresses"]["From"], json::parse(R"([["Åsa Berg", "asa@x.se"]])"));
    EXPECT_EQ(parsed["addresses"]["To"], json::parse(R"([["Berg, Bo", "bo@y.se"], ["", "cy@z.se"]])"));
    EXPECT_EQ(parsed["addresses"]["Bcc"], json::parse(R"([["", "hidden@z.se"]])"));

    // The tree as the reader should see it. The image sits beside the alternative part because the
    // HTML shows it, the texts have CRLF throughout, and an empty defects list on each part means
    // the parser found nothing malformed. In these braces a list of name and value pairs becomes
    // an object and any other list an array, so the nesting matters when parts are added.
    const json expected = {
        {"type", "multipart/mixed"},
        {"defects", json::array()},
        {"parts",
            {
                {{"type", "multipart/related"}, {"defects", json::array()},
                    {"parts",
                        {
                            {{"type", "multipart/alternative"}, {"defects", json::array()},
                                {"parts",
                                    {
                                        {{"type", "text/plain"}, {"defects", json::array()},
                                            {"text", "Hej Bo!\r\n\r\nHär är rapporten.\r\nMvh Åsa"}},
                                        {{"type", "text/html"}, {"defects", json::array()},
                                            {"text", "<p>Hej Bo!</p>\r\n<p><img src=\"cid:logo@corvane\"></p>"}},
                                    }}},
                            {{"type", "image/png"}, {"defects", json::array()}, {"disposition", "inline"},
                                {"filename", "logo.png"}, {"contentId", "<logo@corvane>"}, {"hex", hex(pngBytes)}},
                        }}},
                {{"type", "application/pdf"}, {"defects", json::array()}, {"disposition", "attachment"},
                    {"filename", "Rapport å.pdf"}, {"hex", hex(pdfBytes)}},
            }},
    };
    EXPECT_EQ(parsed["body"], expected) << parsed["body"].dump(2);
}

}  // namespace
}  // namespace corvane
