/*
 * Checks how an attachment is sorted into a kind from its file name and MIME type. One test fixes
 * the text form of the kinds and their order. The others run tables of names and types, first
 * against an empty type catalogue and then against the system's, which separates the built-in
 * rules from those that need the catalogue.
 */
#include "Attachments/AttachmentKind.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace corvane {

// Kept outside the unnamed namespace so that GoogleTest finds it by argument-dependent lookup and
// prints the kind's name instead of a number.
void PrintTo(AttachmentKind kind, std::ostream* stream)
{
    *stream << toString(kind);
}

namespace {

TEST(AttachmentKind, RawValuesRoundTripInDeclaredOrder)
{
    const std::vector<std::string> rawValues{
        "pdf", "image", "document", "spreadsheet", "presentation", "archive", "audio", "video", "calendar", "other"};
    // The sizes are asserted first because the loop indexes both lists. Parsing is exact: another
    // letter case or a trailing space gives no kind.
    ASSERT_EQ(AttachmentKinds::allCases.size(), rawValues.size());
    for (size_t i = 0; i < rawValues.size(); ++i) {
        EXPECT_EQ(toString(AttachmentKinds::allCases[i]), rawValues[i]);
        EXPECT_EQ(AttachmentKinds::fromString(rawValues[i]), AttachmentKinds::allCases[i]);
    }
    EXPECT_EQ(AttachmentKinds::fromString("Image"), std::nullopt);
    EXPECT_EQ(AttachmentKinds::fromString(""), std::nullopt);
    EXPECT_EQ(AttachmentKinds::fromString("pdf "), std::nullopt);
}

struct KindCase {
    const char* filename;
    const char* mimeType;
    AttachmentKind expected;
};

TEST(AttachmentKindOf, ExtensionWinsThenMimeType)
{
    // "notes.txt" sent as application/pdf is a document, because a known extension beats the type.
    // Only the last path component counts, so the .zip in "bundle.zip/readme" is ignored.
    const std::vector<KindCase> cases{
        {"Report.PDF", "application/octet-stream", AttachmentKind::pdf},
        {"notes.txt", "application/pdf", AttachmentKind::document},
        {"invite", "Text/Calendar; charset=utf-8", AttachmentKind::calendar},
        {"invite", ";text/calendar", AttachmentKind::calendar},
        {"invite", " ;text/calendar", AttachmentKind::other},  // the blank first piece counts
        {"budget.csv", "text/plain", AttachmentKind::spreadsheet},
        {"backup.tar.gz", "", AttachmentKind::archive},
        {"slides.KEY", "", AttachmentKind::presentation},
        {"disk.dmg", "", AttachmentKind::archive},
        {"meeting.ical", "", AttachmentKind::calendar},
        {"path/to/thesis.tex", "", AttachmentKind::document},
        {"bundle.zip/readme", "", AttachmentKind::other},
        {"memo", "application/vnd.openxmlformats-officedocument.wordprocessingml.document", AttachmentKind::document},
        {"memo", "application/vnd.ms-excel", AttachmentKind::spreadsheet},
        {"memo", "application/vnd.oasis.opendocument.presentation", AttachmentKind::presentation},
        {"memo", "application/msword", AttachmentKind::document},
        {"", "", AttachmentKind::other},
        {"", "application/octet-stream", AttachmentKind::other},
        {"", ";;", AttachmentKind::other},
    };
    // The path does not exist, so the catalogue knows no types and cannot influence the results.
    const TypeCatalog emptyCatalog("/nonexistent");
    for (const KindCase& c : cases) {
        // None of these needs the type catalogue.
        EXPECT_EQ(AttachmentKinds::of(c.filename, c.mimeType, emptyCatalog), c.expected)
            << c.filename << " / " << c.mimeType;
    }
}

TEST(AttachmentKindOf, FallsBackToTheSystemTypeCatalogue)
{
    // An extension that nothing knows falls through to the MIME type: "unknown.zzzz" sent as
    // image/png is an image. These expectations rely on the type database installed on the
    // machine.
    const std::vector<KindCase> cases{
        {"photo.JPG", "", AttachmentKind::image},
        {"drawing.svg", "", AttachmentKind::image},
        {"song.mp3", "", AttachmentKind::audio},
        {"clip.mkv", "", AttachmentKind::video},
        {"page.html", "", AttachmentKind::document},
        {"main.c", "", AttachmentKind::document},
        {"app.jar", "", AttachmentKind::archive},
        {"disk.img", "", AttachmentKind::archive},
        {"sheet.ots", "", AttachmentKind::spreadsheet},
        {"unknown.zzzz", "image/png", AttachmentKind::image},
        {"scan", "application/x-pdf", AttachmentKind::pdf},
        {"scan", "IMAGE/JPEG; name=scan.jpg", AttachmentKind::image},
        {"movie", "video/mp4", AttachmentKind::video},
        {"data", "application/zip", AttachmentKind::archive},
        {"image", "application/x-iso9660-image", AttachmentKind::archive},
        {"event", "text/x-vcalendar", AttachmentKind::calendar},
        {"folder", "inode/directory", AttachmentKind::other},
        {"program.exe", "application/octet-stream", AttachmentKind::other},
        {"blob", "application/x-no-such-type", AttachmentKind::other},
    };
    for (const KindCase& c : cases) {
        EXPECT_EQ(AttachmentKinds::of(c.filename, c.mimeType), c.expected) << c.filename << " / " << c.mimeType;
    }
    const TypeCatalog emptyCatalog("/nonexistent");
    // The counter-check: without the catalogue neither the .jpg extension nor image/jpeg is
    // recognised.
    EXPECT_EQ(AttachmentKinds::of("photo.jpg", "image/jpeg", emptyCatalog), AttachmentKind::other);
}

}  // namespace
}  // namespace corvane
