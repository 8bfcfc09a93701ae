#include "Platform/CancellationError.h"
#include "Providers/IMAP/IMAPLibraryDecoding.h"
#include "Providers/IMAP/MIMEStructure.h"

#include <gtest/gtest.h>
#include <libetpan/libetpan.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace corvane {
namespace {

using MIMEStructure::Verdict;

constexpr MIMEStructure::Limits smallLimits{.maximumDepth = 3, .maximumParts = 8};

// A message whose body is `levels` multiparts, each the first part of the one around it.
std::string nested(int levels, const std::string& eol = "\r\n")
{
    std::string message = "Subject: x" + eol;
    for (int level = 0; level < levels; ++level) {
        message += "Content-Type: multipart/mixed; boundary=\"b" + std::to_string(level) + "\"" + eol + eol + "--b"
            + std::to_string(level) + eol;
    }
    message += "Content-Type: text/plain" + eol + eol + "deep" + eol;
    for (int level = levels - 1; level >= 0; --level) {
        message += "--b" + std::to_string(level) + "--" + eol;
    }
    return message;
}

// One multipart with `count` text parts.
std::string wide(int count)
{
    std::string message = "Content-Type: multipart/mixed; boundary=w\r\n\r\n";
    for (int part = 0; part < count; ++part) {
        message += "--w\r\nContent-Type: text/plain\r\n\r\npart\r\n";
    }
    return message + "--w--\r\n";
}

// Attached messages `levels` deep.
std::string attached(int levels)
{
    std::string message;
    for (int level = 0; level < levels; ++level) {
        message += "Subject: level " + std::to_string(level) + "\r\nContent-Type: message/rfc822\r\n\r\n";
    }
    return message + "Subject: inner\r\n\r\ntext\r\n";
}

TEST(MIMEStructureTest, MeasuresNestingAndPartsAsTheLibraryWillReadThem)
{
    struct Case {
        const char* name;
        std::string message;
        Verdict expected;
    };
    const std::vector<Case> cases{
        {"plain text", "Subject: x\r\n\r\nhello\r\n", Verdict::acceptable},
        {"nested to the limit", nested(3), Verdict::acceptable},
        {"one level more", nested(4), Verdict::tooDeep},
        {"line feeds alone", nested(4, "\n"), Verdict::tooDeep},
        {"attached messages to the limit", attached(3), Verdict::acceptable},
        {"attached messages one level more", attached(4), Verdict::tooDeep},
        {"parts up to the limit", wide(7), Verdict::acceptable},
        {"one part more", wide(8), Verdict::tooManyParts},
        // An outer delimiter ends the parts inside it, so siblings do not add up.
        {"siblings",
            "Content-Type: multipart/mixed; boundary=a\r\n\r\n"
            "--a\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n"
            "--b\r\nContent-Type: multipart/mixed; boundary=c\r\n\r\n--c\r\n\r\nx\r\n"
            "--a\r\nContent-Type: multipart/mixed; boundary=d\r\n\r\n"
            "--d\r\nContent-Type: multipart/mixed; boundary=e\r\n\r\n--e\r\n\r\ny\r\n--a--\r\n",
            Verdict::acceptable},
        // The library reads parts on after a close delimiter when a delimiter follows it.
        {"parts after a close delimiter",
            "Content-Type: multipart/mixed; boundary=a\r\n\r\n--a\r\n\r\nx\r\n--a--\r\n"
            "--a\r\n"
                + nested(3).substr(std::string("Subject: x\r\n").size()),
            Verdict::tooDeep},
        // The first delimiter counts by its prefix, and the part's header starts right after it.
        {"headers on the first delimiter's line",
            "Content-Type: multipart/mixed; boundary=a\r\n\r\n--aContent-Type: multipart/mixed; boundary=b\r\n\r\n"
            "--b\r\nContent-Type: multipart/mixed; boundary=c\r\n\r\n--c\r\nContent-Type: multipart/mixed; "
            "boundary=d\r\n\r\n--d\r\n\r\ndeep\r\n",
            Verdict::tooDeep},
        // A digest part without a type is a message (blank lines before the first part are
        // skipped, so the second part shows it).
        {"digest parts are attached messages",
            "Content-Type: multipart/digest; boundary=g\r\n\r\n--g\r\n\r\nSubject: first\r\n\r\nx\r\n--g\r\n\r\n"
            "Content-Type: multipart/mixed; boundary=h\r\n\r\n--h\r\n\r\ninner\r\n--g--\r\n",
            Verdict::acceptable},
        {"digest parts are attached messages, one level more",
            "Content-Type: multipart/digest; boundary=g\r\n\r\n--g\r\n\r\nSubject: first\r\n\r\nx\r\n--g\r\n\r\n"
            "Content-Type: multipart/mixed; boundary=h\r\n\r\n--h\r\n"
            "Content-Type: multipart/mixed; boundary=i\r\n\r\n--i\r\n\r\ninner\r\n--g--\r\n",
            Verdict::tooDeep},
        {"folded type with comments",
            "Content-Type: multipart/mixed (outer);\r\n\tboundary = \"a b\"\r\n\r\n--a b\r\n\r\nx\r\n--a b--\r\n",
            Verdict::acceptable},
        {"boundary in pieces", "Content-Type: multipart/mixed; boundary*0=a; boundary*1=b\r\n\r\n--ab\r\n",
            Verdict::unclear},
        {"boundary with a quoted pair", "Content-Type: multipart/mixed; boundary=\"a\\\"b\"\r\n\r\n", Verdict::unclear},
        {"boundary after an unreadable parameter", "Content-Type: multipart/mixed; x=@; boundary=a\r\n\r\n",
            Verdict::unclear},
        {"differing types", "Content-Type: text/plain\r\nContent-Type: multipart/mixed; boundary=a\r\n\r\n",
            Verdict::unclear},
        {"repeated type",
            "Content-Type: multipart/mixed; boundary=a\r\nContent-Type: multipart/mixed; boundary=a\r\n\r\n",
            Verdict::acceptable},
        {"eight-bit name of a leaf", "Content-Type: text/plain; name=\"r\xc3\xa9sum\xc3\xa9.txt\"\r\n\r\nx\r\n",
            Verdict::acceptable},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(MIMEStructure::check(test.message, smallLimits), test.expected) << test.name;
    }
    // The defaults take mail as people send it and refuse what only a hostile sender makes.
    EXPECT_EQ(MIMEStructure::check(nested(20)), Verdict::acceptable);
    EXPECT_EQ(MIMEStructure::check(nested(2000)), Verdict::tooDeep);
    EXPECT_EQ(MIMEStructure::check(wide(5000)), Verdict::acceptable);
    EXPECT_EQ(MIMEStructure::check(wide(20000)), Verdict::tooManyParts);
}

// Depth and entity count of the tree the library built, counted as the check counts them.
void measure(const mailmime& part, std::size_t depth, std::size_t& deepest, std::size_t& entities)
{
    ++entities;
    deepest = std::max(deepest, depth);
    if (part.mm_type == MAILMIME_MULTIPLE) {
        for (clistiter* cell = clist_begin(part.mm_data.mm_multipart.mm_mp_list); cell; cell = clist_next(cell)) {
            measure(*static_cast<mailmime*>(clist_content(cell)), depth + 1, deepest, entities);
        }
    } else if (part.mm_type == MAILMIME_MESSAGE && part.mm_data.mm_message.mm_msg_mime) {
        measure(*part.mm_data.mm_message.mm_msg_mime, depth + 1, deepest, entities);
    }
}

// Random messages built from what makes MIME readers disagree: boundaries that are prefixes of
// one another, close delimiters followed by more parts, text after a boundary, bare line feeds,
// digests, attached messages, folded and repeated type fields.
class Generator {
public:
    explicit Generator(unsigned seed)
        : random_(seed)
    {
    }

    std::string message()
    {
        eol_ = chance(4) ? "\n" : "\r\n";
        return "Subject: generated" + eol_ + entity(0, false);
    }

private:
    bool chance(int oneIn) { return std::uniform_int_distribution<int>(1, oneIn)(random_) == 1; }
    int number(int below) { return std::uniform_int_distribution<int>(0, below - 1)(random_); }
    std::string boundary()
    {
        static const std::vector<std::string> pool{"a", "ab", "a1", "b", "a b"};
        return pool[static_cast<std::size_t>(number(static_cast<int>(pool.size())))];
    }

    // The header block and body of one entity.
    std::string entity(int depth, bool inDigest)
    {
        const int kind = depth >= 6 ? 0 : number(4);
        if (kind == 0 || (inDigest && kind == 3 && chance(2))) {
            return (inDigest && chance(2) ? std::string() : "Content-Type: text/plain" + eol_) + eol_ + "text" + eol_;
        }
        if (kind == 1) {
            return "Content-Type: message/rfc822" + eol_ + eol_ + "Subject: inner" + eol_ + entity(depth + 1, false);
        }
        const std::string name = boundary();
        const bool digest = chance(4);
        std::string header = std::string("Content-Type: multipart/") + (digest ? "digest" : "mixed")
            + (chance(3) ? ";" + eol_ + "\t" : "; ") + "boundary=\"" + name + "\"" + eol_;
        if (chance(8)) {
            header += header;
        }
        std::string body = header + eol_ + (chance(3) ? "--" + name + "x preamble" + eol_ : "");
        const int parts = 1 + number(3);
        for (int part = 0; part < parts; ++part) {
            body += "--" + name + (part == 0 && chance(4) ? "" : (chance(6) ? " " : "") + eol_);
            body += entity(depth + 1, digest);
            if (part + 1 < parts && chance(3)) {
                body += "--" + name + "--" + eol_;
            }
        }
        if (!chance(4)) {
            body += "--" + name + "--" + eol_;
        }
        return body;
    }

    std::mt19937 random_;
    std::string eol_;
};

// Whatever the check lets through, the library reads no deeper and no wider than its limits.
TEST(MIMEStructureTest, WhatItAcceptsTheLibraryReadsWithinTheLimits)
{
    Generator generator(20240607);
    int accepted = 0;
    int refused = 0;
    for (int round = 0; round < 3000; ++round) {
        const std::string message = generator.message();
        if (MIMEStructure::check(message, smallLimits) != Verdict::acceptable) {
            ++refused;
            continue;
        }
        ++accepted;
        std::size_t index = 0;
        mailmime* parsed = nullptr;
        ASSERT_EQ(mailmime_parse(message.data(), message.size(), &index, &parsed), MAILIMF_NO_ERROR);
        const std::unique_ptr<mailmime, void (*)(mailmime*)> owned(parsed, &mailmime_free);
        std::size_t deepest = 0;
        std::size_t entities = 0;
        // The outermost message is not counted.
        measure(*parsed, 0, deepest, entities);
        EXPECT_LE(deepest, smallLimits.maximumDepth + 1) << message;
        EXPECT_LE(entities, smallLimits.maximumParts + 1) << message;
    }
    // Both answers occur often enough for the comparison to mean something.
    EXPECT_GT(accepted, 500);
    EXPECT_GT(refused, 500);
}

TEST(MIMEStructureTest, DecodingMarksARefusedMessageUndecodableAndAnswersAStop)
{
    const IMAPDecodedMessage refused = IMAPLibraryDecoding::decodeMessage(nested(2000));
    EXPECT_TRUE(refused.undecodable);
    EXPECT_FALSE(refused.text);
    EXPECT_TRUE(refused.attachments.empty());

    const IMAPDecodedMessage decoded = IMAPLibraryDecoding::decodeMessage(nested(10));
    EXPECT_FALSE(decoded.undecodable);
    EXPECT_EQ(decoded.text, "deep");

    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(IMAPLibraryDecoding::decodeMessage(wide(5000), stop.get_token()), CancellationError);
}

}  // namespace
}  // namespace corvane
