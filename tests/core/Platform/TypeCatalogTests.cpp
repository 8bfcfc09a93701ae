/*
 * Writes small MIME database files into a temporary directory, builds a TypeCatalog from them and
 * checks its lookups. The globs2 file serves the extension queries, aliases leads other names to
 * the real ones, and subclasses and generic-icons feed the category checks. The files must be
 * complete before a catalog is built, so a test that changes them builds another one. The last
 * test reads the machine's own database and needs it installed.
 */
#include "Platform/TypeCatalog.h"

#include "TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace corvane {
namespace {

using Category = TypeCatalog::Category;

class TypeCatalogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A line holds weight, type and glob, with an optional "cs" for case-sensitive. The
        // lighter "*.dat" comes first so that taking the first match would fail, and the comment
        // and the broken line must be passed over.
        write("globs2",
            "# generated\n"
            "80:text/html:*.html\n"
            "60:application/x-low:*.dat\n"
            "70:application/x-high:*.dat\n"
            "50:application/x-first:*.dup\n"
            "50:application/x-second:*.dup\n"
            "50:text/x-c++src:*.C:cs\n"
            "50:text/x-c++src:*.C\n"
            "50:text/x-csrc:*.c:cs\n"
            "50:application/x-gzpdf:*.pdf.gz\n"
            "50:application/x-sharedlib:*.so.[0-9]*\n"
            "50:text/x-makefile:Makefile\n"
            "50:inode/x-folder:*.folder\n"
            "50:application/x-MixedCase:*.MIX\n"
            "broken line\n");
        // The alias comes first, then the type it stands for.
        write("aliases",
            "application/x-pdf application/pdf\n"
            "text/x-vcalendar text/calendar\n"
            "application/x-iso-image application/x-cd-image\n");
        // The narrower type comes first, then its parent. The parent of application/x-wrapped is
        // itself an alias, so the walk has to resolve aliases on its way up; the two loop types
        // are each other's parent.
        write("subclasses",
            "application/xml text/plain\n"
            "image/svg+xml application/xml\n"
            "application/x-jarish application/zip\n"
            "application/x-apkish application/x-jarish\n"
            "application/x-odtish application/zip\n"
            "application/x-cd-image application/x-raw-disk-image\n"
            "application/x-loop-a application/x-loop-b\n"
            "application/x-loop-b application/x-loop-a\n"
            "application/x-wrapped application/x-pdf\n");
        // Icons decide categories that the lineage leaves open: application/x-sheet has no parent
        // here and is a spreadsheet by its icon alone.
        write("generic-icons",
            "application/zip:package-x-generic\n"
            "application/x-odtish:x-office-document\n"
            "application/x-sheet:x-office-spreadsheet\n"
            "application/x-slides:x-office-presentation\n"
            "application/x-container:video-x-generic\n");
        write("types",
            "application/pdf\n"
            "text/calendar\n"
            "video/mp4\n"
            "inode/directory\n"
            "application/rtf\n");
        // The optional puts off building the catalog until the files above exist.
        catalog.emplace(directory.path());
    }

    // The stream is a temporary, so the file is flushed and closed at the end of the statement,
    // before a catalog reads it.
    void write(const char* name, const std::string& content) { std::ofstream(directory.path() / name) << content; }

    testing::TemporaryDirectory directory;
    std::optional<TypeCatalog> catalog;
};

TEST_F(TypeCatalogTest, MapsExtensionsLikeTheDatabase)
{
    // "HTML" and "mix" show that a glob without the "cs" flag matches in either case, and "mix"
    // also that the type's name comes back in lower case.
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases{
        {"html", "text/html"},
        {"HTML", "text/html"},
        {"dat", "application/x-high"},   // higher weight, though listed later
        {"dup", "application/x-first"},  // equal weight: the first line
        {"c", "text/x-csrc"},            // a case-sensitive match beats the case-insensitive "*.C"
        {"C", "text/x-c++src"},
        {"mix", "application/x-mixedcase"},
        {"gz", std::nullopt},  // "*.pdf.gz" is not an extension glob
        {"so", std::nullopt},
        {"folder", std::nullopt},  // not file data
        {"", std::nullopt},
        {"nothing", std::nullopt},
    };
    for (const auto& [extension, expected] : cases) {
        EXPECT_EQ(catalog->typeForExtension(extension), expected) << extension;
    }
}

TEST_F(TypeCatalogTest, ResolvesAliasesAndKnowsOnlyListedTypes)
{
    // Case is folded before the alias is looked up; otherwise this name would not be found.
    EXPECT_EQ(catalog->typeForMimeType("APPLICATION/X-PDF"), "application/pdf");
    // This type is named in generic-icons alone, and that is enough to make it known.
    EXPECT_EQ(catalog->typeForMimeType("application/x-sheet"), "application/x-sheet");
    EXPECT_EQ(catalog->typeForMimeType("image/x-nothing"), std::nullopt);
    EXPECT_TRUE(catalog->isKnown("inode/directory"));
    // Being known is not enough here: an inode type is not given out as the type of file data.
    EXPECT_EQ(catalog->typeForMimeType("inode/directory"), std::nullopt);
    // An alias counts as known, not just the type it stands for.
    EXPECT_TRUE(catalog->isKnown("text/x-vcalendar"));
    EXPECT_FALSE(catalog->isKnown("application/x-nothing"));
}

TEST_F(TypeCatalogTest, ConformanceFollowsMediaTypeLineageAndIcons)
{
    struct Case {
        const char* type;
        Category category;
        bool expected;
    };
    // application/x-wrapped reaches pdf through its parent application/x-pdf, an alias of
    // application/pdf. application/x-apkish has no icon, nor has its parent, so the package icon
    // of application/zip makes it an archive. application/x-odtish also descends from zip, but its
    // own document icon comes first and makes it rich text. A video icon gives movie but not
    // video, which takes a video media type.
    const std::vector<Case> cases{
        {"application/x-pdf", Category::pdf, true}, {"application/x-wrapped", Category::pdf, true},
        {"image/svg+xml", Category::image, true}, {"image/svg+xml", Category::text, true},
        {"text/html", Category::text, true},  // every text type is plain text
        {"application/xml", Category::text, true}, {"application/zip", Category::text, false},
        {"video/mp4", Category::video, true}, {"video/mp4", Category::movie, true},
        {"application/x-container", Category::movie, true}, {"application/x-container", Category::video, false},
        {"application/x-apkish", Category::archive, true},   // icon from two levels up
        {"application/x-odtish", Category::archive, false},  // its own icon wins
        {"application/x-odtish", Category::richText, true}, {"application/rtf", Category::richText, true},
        {"application/x-sheet", Category::spreadsheet, true}, {"application/x-slides", Category::presentation, true},
        {"application/x-iso-image", Category::diskImage, true}, {"application/x-cd-image", Category::archive, false},
        {"text/x-vcalendar", Category::calendarEvent, true}, {"text/calendar", Category::text, true},
        {"application/x-loop-a", Category::text, false},  // a cycle ends
        {"image/x-nothing", Category::image, false},      // unknown types conform to nothing
    };
    for (const Case& c : cases) {
        EXPECT_EQ(catalog->conforms(c.type, c.category), c.expected)
            << c.type << " category " << static_cast<int>(c.category);
    }
}

TEST(TypeCatalog, MissingDatabaseKnowsNothing)
{
    // A missing directory is no error when the catalog is built; the lookups just find nothing.
    const TypeCatalog catalog("/nonexistent/mime");
    EXPECT_EQ(catalog.typeForExtension("pdf"), std::nullopt);
    EXPECT_EQ(catalog.typeForMimeType("application/pdf"), std::nullopt);
    EXPECT_FALSE(catalog.isKnown("application/pdf"));
    EXPECT_FALSE(catalog.conforms("image/png", Category::image));
}

TEST(TypeCatalog, PreferredExtensionFollowsTheTypesOwnOrder)
{
    testing::TemporaryDirectory directory;
    // globs2 is ordered by hash; the type's own file lists "jpg" first.
    std::ofstream(directory.path() / "globs2") << "50:image/jpeg:*.jpeg\n"
                                                  "50:image/jpeg:*.jpe\n"
                                                  "50:image/jpeg:*.jpg\n"
                                                  "40:text/x-low:*.lo\n"
                                                  "60:text/x-low:*.hi\n"
                                                  "50:inode/x-folder:*.folder\n";
    std::ofstream(directory.path() / "aliases") << "image/pjpeg image/jpeg\n";
    // An ofstream creates no directories, so the folder of the media type has to exist before the
    // type's own file is written.
    std::filesystem::create_directories(directory.path() / "image");
    std::ofstream(directory.path() / "image" / "jpeg.xml") << "<mime-type type=\"image/jpeg\">\n"
                                                              "  <glob pattern=\"*.jpg\"/>\n"
                                                              "  <glob pattern=\"*.jpeg\"/>\n"
                                                              "</mime-type>\n";
    const TypeCatalog catalog(directory.path());
    EXPECT_EQ(catalog.preferredExtension("image/jpeg"), "jpg");
    // The alias has no file of its own, so it must be resolved to image/jpeg before the order is
    // looked up.
    EXPECT_EQ(catalog.preferredExtension("IMAGE/PJPEG"), "jpg");
    EXPECT_EQ(catalog.preferredExtension("text/x-low"), "hi");  // no file of its own: the heaviest glob
    // The type has a glob, but as an inode type it gets no extension.
    EXPECT_EQ(catalog.preferredExtension("inode/x-folder"), std::nullopt);
    EXPECT_EQ(catalog.preferredExtension("image/x-unknown"), std::nullopt);
    // A name with path steps in it is no type, even though it ends in one that is known.
    EXPECT_EQ(catalog.preferredExtension("../../image/jpeg"), std::nullopt);
}

TEST(TypeCatalog, WindowsProgramNamesMeanTheExecutableWhereTheDatabaseLacksThem)
{
    testing::TemporaryDirectory directory;
    // The database names the executable under this one type; the two names asked for below appear
    // nowhere in it.
    std::ofstream(directory.path() / "types") << "application/x-ms-dos-executable\n";
    std::ofstream(directory.path() / "globs2") << "50:application/x-ms-dos-executable:*.exe\n";
    const TypeCatalog lacking(directory.path());
    // The unlisted name is led to the listed executable type, whatever its case, and the next
    // check gets the extension "exe" by the same way.
    EXPECT_EQ(lacking.typeForMimeType("Application/X-MSDownload"), "application/x-ms-dos-executable");
    EXPECT_EQ(lacking.preferredExtension("application/x-msdos-program"), "exe");

    // A database that names the type itself keeps its own meaning.
    std::ofstream(directory.path() / "types", std::ios::app) << "application/x-msdownload\n";
    // Opened for appending, because a plain ofstream would empty the file and lose the
    // executable's glob. The first catalog was built before this, so a new one has to read the
    // files.
    std::ofstream(directory.path() / "globs2", std::ios::app) << "50:application/x-msdownload:*.dll\n";
    const TypeCatalog knowing(directory.path());
    EXPECT_EQ(knowing.typeForMimeType("application/x-msdownload"), "application/x-msdownload");
    // The type's own glob decides now; a name still led to the executable would give "exe".
    EXPECT_EQ(knowing.preferredExtension("application/x-msdownload"), "dll");

    // Without the executable type there is nothing to point at.
    EXPECT_EQ(TypeCatalog("/nonexistent/mime").typeForMimeType("application/x-msdownload"), std::nullopt);
}

TEST(TypeCatalog, SystemCatalogueReadsSharedMimeInfo)
{
    const TypeCatalog& system = TypeCatalog::system();
    // Comparing addresses shows that both calls return the same object, so the database is not
    // loaded into a new catalog for each caller.
    EXPECT_EQ(&system, &TypeCatalog::system());
    EXPECT_EQ(system.typeForExtension("pdf"), "application/pdf");
    EXPECT_TRUE(system.conforms("application/vnd.oasis.opendocument.spreadsheet", Category::spreadsheet));
    EXPECT_EQ(system.preferredExtension("application/pdf"), "pdf");
    EXPECT_EQ(system.preferredExtension("image/jpeg"), "jpg");
}

}  // namespace
}  // namespace corvane
