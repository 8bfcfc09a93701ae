/*
 * Tests the handling of attachment names and files before they reach the user's disk: cleaning and
 * shortening names, judging extensions, building a path inside a folder, and marking written
 * files. The name tests are plain tables of input and expected result. The file tests use a
 * temporary folder and first probe whether it keeps user attributes, because the quarantine mark
 * can be expected only there. The file mode is checked either way.
 */
#include "Attachments/AttachmentQuarantine.h"

#include "Platform/FileNames.h"
#include "Platform/FileOperations.h"
#include "Platform/Unicode.h"
#include "TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace corvane {
namespace {

namespace fs = std::filesystem;

// The string constructor with a count repeats a single char, while the characters used here take
// several bytes.
std::string repeated(std::string_view text, int count)
{
    std::string result;
    for (int i = 0; i < count; ++i) {
        result += text;
    }
    return result;
}

TEST(SafeFilename, RemovesWhatCouldMisleadOrEscape)
{
    struct Case {
        const char* name;
        std::string input;
        std::string expected;
    };
    // Separators go first and leading dots after them: "../../etc/passwd" turns into
    // "....etcpasswd" and then "etcpasswd". Trimming is not repeated, so a space uncovered by a
    // removed dot stays. If nothing is left, the name becomes "attachment". The case with a NUL
    // passes its length of 10 bytes, since the NUL would otherwise end the string, and its literal
    // is split so that the hex escapes do not swallow the letters after them.
    const std::vector<Case> cases{
        {"empty", "", "attachment"},
        {"dots and spaces", "  ...  ", "attachment"},
        {"parent folder", "..", "attachment"},
        {"path up and out", "../../etc/passwd", "etcpasswd"},
        {"absolute path", "/home/user/.bashrc", "homeuser.bashrc"},
        {"hidden name", ".hidden.sh", "hidden.sh"},
        {"separators and colons vanish", "a/b:c\\d", "abcd"},
        {"space uncovered by dots stays", ". ..x", " ..x"},
        {"right-to-left override", "invoice\u202Efdp.exe", "invoicefdp.exe"},
        {"bidi isolates and marks", "\u2066a\u2067b\u2068c\u2069\u200E\u200Fd\u202A\u202B\u202C\u202D", "abcd"},
        {"invisible characters", "\uFEFFa\u200Bb\u200Cc\u200Dd\u00ADe", "abcde"},
        {"nul and controls",
            std::string("a\0b\x01"
                        "c\x7F"
                        "d\u0085e",
                10),
            "abcde"},
        {"line breaks inside and around", "\r\n re\rport\n.pdf \t", "report.pdf"},
        {"ordinary name", "Årsrapport 2024 (slutlig).pdf", "Årsrapport 2024 (slutlig).pdf"},
        {"invalid bytes become replacement characters", "a\xFF.txt", "a\uFFFD.txt"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(safeFilename(c.input), c.expected) << c.name;
    }
}

TEST(SafeFilename, ShortensLongNamesOnWholeCharacters)
{
    // 250 bytes without a dot end at 199, the dot's byte counted.
    EXPECT_EQ(safeFilename(std::string(250, 'n')), std::string(199, 'n'));
    // With 196 bytes and ".pdf" the name is exactly 200 long, the most that is kept unchanged.
    const std::string exact = std::string(196, 'n') + ".pdf";
    EXPECT_EQ(safeFilename(exact), exact);

    // A 30-character extension keeps its first 20.
    const std::string longExtension = std::string(269, 'b') + "." + std::string(30, 'e');
    // The shortened extension and its dot take 21 bytes, leaving 179 of the 200 for the base.
    EXPECT_EQ(safeFilename(longExtension), std::string(179, 'b') + "." + std::string(20, 'e'));

    // Covers two-byte letters, a letter with a combining accent, flags made of two code points,
    // and a multibyte extension.
    const std::vector<std::string> multibyte{
        repeated("å", 150) + ".pdf",
        repeated("e\u0301", 100),
        repeated("\U0001F1F8\U0001F1EA", 30) + ".txt",
        repeated("a", 198) + "." + repeated("ö", 30),
    };
    for (const std::string& name : multibyte) {
        const std::string safe = safeFilename(name);
        EXPECT_LE(safe.size(), 200U) << name;
        // The lower bound catches shortening that throws away far more than the limit demands.
        EXPECT_GT(safe.size(), 150U) << name;
        EXPECT_TRUE(Unicode::isValidUtf8(safe)) << name;
        // Cut only between whole characters: what is kept is a prefix of the base.
        const std::size_t dot = safe.rfind('.');
        const std::string base = dot == std::string::npos ? safe : safe.substr(0, dot);
        EXPECT_EQ(name.compare(0, base.size(), base), 0) << name;
        EXPECT_EQ(Unicode::graphemeCount(base), Unicode::graphemeCount(name.substr(0, base.size())));
    }
    // Each accented letter takes 3 bytes. Without a dot 199 bytes are available, so 66 letters
    // with 198 bytes fit and a 67th would not.
    EXPECT_EQ(safeFilename(repeated("e\u0301", 100)), repeated("e\u0301", 66));
}

TEST(IsRisky, JudgesTheLastExtensionInAnyCase)
{
    // Only the last extension counts, so "invoice.pdf.exe" is risky. ".sh" is a hidden name
    // without an extension, whereas ".hidden.sh" has one. Web pages and documents with macros
    // count as risky as well.
    const std::vector<std::pair<std::string, bool>> cases{
        {"invoice.pdf.exe", true},
        {"README", false},
        {"photo.JPG", false},
        {"SETUP.EXE", true},
        {".hidden.sh", true},
        {"hidden.sh", true},
        {"report.pdf", false},
        {"launcher.desktop", true},
        {"Tool.AppImage", true},
        {"installer.run", true},
        {"package.deb", true},
        {"package.rpm", true},
        {"app.flatpakref", true},
        {"app.snap", true},
        {"firmware.bin", true},
        {"page.HTML", true},
        {"macro.docm", true},
        {"archive.tar.gz", false},
        {".sh", false},
    };
    for (const auto& [name, risky] : cases) {
        EXPECT_EQ(AttachmentQuarantine::isRisky(name), risky) << name;
    }
    EXPECT_GE(AttachmentQuarantine::riskyExtensions().size(), 60U);
}

TEST(ChildPath, RefusesAnythingButOneComponent)
{
    const fs::path folder = "/data/exports";
    EXPECT_EQ(AttachmentQuarantine::childPath(folder, "a b.pdf"), folder / "a b.pdf");
    // Joining an absolute path such as "/etc" with operator/ would replace the folder altogether.
    // The last name is built with its length so that the NUL is part of it.
    for (const std::string& name : std::vector<std::string>{"", ".", "..", "a/b", "/etc", std::string("a\0b", 3)}) {
        EXPECT_THROW(AttachmentQuarantine::childPath(folder, name), fs::filesystem_error) << name;
    }
}

class QuarantineTest : public ::testing::Test {
protected:
    fs::perms mode(const fs::path& file) const { return fs::status(file).permissions() & fs::perms::all; }

    // Whether the temporary folder keeps user attributes; without them only the mode is set.
    bool attributesWork() const { return supportsAttributes_; }

    void SetUp() override
    {
        // The probe file lies in the same folder the tests use, since attribute support depends on
        // the file system. It is removed again so that the tests start with an empty folder.
        const fs::path probe = directory.path() / "probe";
        std::ofstream(probe) << "x";
        supportsAttributes_ = !FileSystem::setExtendedAttribute(probe, "user.probe", "1");
        fs::remove(probe);
    }

    testing::TemporaryDirectory directory;

private:
    bool supportsAttributes_ = false;
};

TEST_F(QuarantineTest, MarksTheFileAndRemovesExecution)
{
    const fs::path file = directory.path() / "tool.sh";
    std::ofstream(file) << "#!/bin/sh\n";
    // Every permission is granted first, so the later check proves that quarantine takes away
    // execution and the access of group and others.
    fs::permissions(file, fs::perms::all);
    EXPECT_FALSE(AttachmentQuarantine::isQuarantined(file));
    AttachmentQuarantine::quarantine(file);
    EXPECT_EQ(mode(file), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(AttachmentQuarantine::isQuarantined(file), attributesWork());

    // Marking a missing file is an error, but asking about one simply answers no.
    EXPECT_THROW(AttachmentQuarantine::quarantine(directory.path() / "missing"), fs::filesystem_error);
    EXPECT_FALSE(AttachmentQuarantine::isQuarantined(directory.path() / "missing"));
}

TEST_F(QuarantineTest, WritesIntoAFolderPerAttachmentAndReplacesAtomically)
{
    // The id names the subfolder and the path parts of the name are dropped, so the file lands in
    // "42" as "Report.pdf". The second write uses the same id and resulting name and therefore
    // replaces it.
    const fs::path first = AttachmentQuarantine::write(toBytes("one"), "../../Report.pdf", 42, directory.path());
    EXPECT_EQ(first, directory.path() / "42" / "Report.pdf");
    const fs::path second = AttachmentQuarantine::write(toBytes("two"), "Report.pdf", 42, directory.path());
    EXPECT_EQ(second, first);
    std::ifstream stream(second);
    std::ostringstream text;
    text << stream.rdbuf();
    EXPECT_EQ(text.str(), "two");
    EXPECT_EQ(mode(second), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(AttachmentQuarantine::isQuarantined(second), attributesWork());
    // Only the file itself remains: no temporary file beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(directory.path() / "42"), fs::directory_iterator()), 1);

    const fs::path notAFolder = directory.path() / "file";
    std::ofstream(notAFolder) << "x";
    // The base path is a plain file, so no subfolder can be created below it and the write must
    // throw.
    EXPECT_THROW(AttachmentQuarantine::write(toBytes("x"), "a.txt", 1, notAFolder), fs::filesystem_error);
}

}  // namespace
}  // namespace corvane
