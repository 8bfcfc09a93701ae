/*
 * Exercises the saving of attachments to a folder, from the choice of a file name to the finished
 * run. The name tests go through the steps in turn: splitting off the extension, fitting a name
 * into the byte limit, finding a free name, deriving the displayed name and judging its risk. The
 * SaveAllTest cases then run saveAll on temporary folders with a fetch function supplied by the
 * test, recording each progress report. They compare the files on disk, the result and the exact
 * sequence of reports for successful, failing, cancelled and empty runs.
 */
#include "Attachments/AttachmentExport.h"

#include "Attachments/AttachmentQuarantine.h"
#include "Platform/CancellationError.h"
#include "Platform/FileOperations.h"
#include "TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace corvane::AttachmentExport {

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Progress
// and outside the unnamed one. Without it, failed comparisons would print raw bytes.
void PrintTo(const Progress& progress, std::ostream* stream)
{
    *stream << "(" << progress.completed << ", " << progress.total << ", " << progress.bytesWritten << ", \""
            << progress.currentName << "\")";
}

namespace {

namespace fs = std::filesystem;

Attachment attachment(std::int64_t id, std::string filename, std::string mimeType = "application/pdf")
{
    // The part id is the id as text, which lets a fetch function derive distinct contents for each
    // attachment.
    return Attachment{.id = id,
        .messageId = 1,
        .partId = std::to_string(id),
        .filename = std::move(filename),
        .mimeType = std::move(mimeType)};
}

std::string contents(const fs::path& file)
{
    // A file that cannot be opened reads as an empty string here, so a missing file shows up as a
    // content mismatch.
    std::ifstream stream(file, std::ios::binary);
    std::ostringstream text;
    text << stream.rdbuf();
    return text.str();
}

std::vector<std::string> entries(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    // Directory iteration has no defined order, so the names are sorted before comparison. A space
    // sorts before a dot, which puts "Report 2.pdf" ahead of "Report.pdf".
    std::sort(names.begin(), names.end());
    return names;
}

TEST(ExportNames, SplitKeepsCompoundExtensionsWhole)
{
    // A compound extension counts only when a base is left in front of it: "x.tar.gz" gives "x"
    // and "tar.gz", but "tar.gz" gives "tar" and "gz". A trailing dot starts no extension, and the
    // letter case is kept.
    const std::vector<std::tuple<std::string, std::string, std::string>> cases{
        {"x.tar.gz", "x", "tar.gz"},
        {"tar.gz", "tar", "gz"},
        {"archive.TAR.GZ", "archive", "TAR.GZ"},
        {"backup.tar.zst", "backup", "tar.zst"},
        {"Report.pdf", "Report", "pdf"},
        {"README", "README", ""},
        {"a.", "a.", ""},
        {"v1.2 notes", "v1", "2 notes"},
    };
    for (const auto& [name, base, extension] : cases) {
        EXPECT_EQ(split(name), std::make_pair(base, extension)) << name;
    }
}

TEST(ExportNames, FitAndUniqueNameStayUnderTheNameLimit)
{
    EXPECT_EQ(fit("Report", " 2", "pdf"), "Report 2.pdf");
    EXPECT_EQ(fit("", "", "pdf"), "attachment.pdf");
    EXPECT_EQ(fit("notes", " 3", ""), "notes 3");
    // A base of 250 bytes and " 12.pdf" would pass 255.
    const std::string longName = std::string(250, 'r') + ".pdf";
    testing::TemporaryDirectory directory;
    // The search starts at 12, so the suffix and extension " 12.pdf" take 7 bytes and leave 248 of
    // the 255 for the base.
    const auto [name, number] = uniqueName(longName, directory.path(), {}, 12);
    EXPECT_EQ(number, 12);
    EXPECT_EQ(name, std::string(248, 'r') + " 12.pdf");
    EXPECT_EQ(name.size(), 255U);
    // Shortening takes whole characters.
    std::string wide;
    // Each character takes two bytes, 260 in all. The 248 bytes left beside " 12.pdf" hold exactly
    // 124 of them.
    for (int i = 0; i < 130; ++i) {
        wide += "ö";
    }
    EXPECT_EQ(fit(wide, " 12", "pdf"), wide.substr(0, 248) + " 12.pdf");
    EXPECT_EQ(fit(std::string(300, 'x'), "", std::string(260, 'e')), "attachment." + std::string(260, 'e'));
}

TEST(ExportNames, UniqueNameSkipsReservedAndExistingNames)
{
    testing::TemporaryDirectory directory;
    std::ofstream(directory.path() / "Report.pdf") << "x";
    fs::create_directory(directory.path() / "Report 2.pdf");
    // A link to a missing target must count as taken too. A check that follows links would report
    // the name as free.
    fs::create_symlink("nowhere", directory.path() / "Report 3.pdf");
    // The plain name, 2 and 3 are taken by a file, a folder and a link, so 4 is the first free
    // number.
    EXPECT_EQ(uniqueName("Report.pdf", directory.path(), {}, 1), std::make_pair(std::string("Report 4.pdf"), 4));
    EXPECT_EQ(
        uniqueName("photo.jpg", directory.path(), {"photo.jpg"}, 1), std::make_pair(std::string("photo 2.jpg"), 2));
    // Number 1 stands for the name without a suffix; numbering that shows in the name begins at 2.
    EXPECT_EQ(uniqueName("Free.txt", directory.path(), {}, 1), std::make_pair(std::string("Free.txt"), 1));
    EXPECT_EQ(uniqueName("backup.tar.gz", directory.path(), {"backup.tar.gz"}, 1),
        std::make_pair(std::string("backup 2.tar.gz"), 2));
}

TEST(ExportNames, DisplayNameDecodesComposesAndAddsTheTypesExtension)
{
    // The extension is added after decoding and cleaning, and only if the name has none:
    // "../../.bashrc" becomes "bashrc" and then, as text/plain, "bashrc.txt", while "notes.txt"
    // stays as it is even with a PDF type. Type parameters and letter case do not matter, and a
    // generic or unknown type adds nothing.
    const std::vector<std::tuple<std::string, std::string, std::string>> cases{
        {"scan", "application/pdf", "scan.pdf"},
        {"scan", "Application/PDF; name=scan", "scan.pdf"},
        {"scan", "application/octet-stream", "scan"},
        {"scan", "application/x-unknown-to-anyone", "scan"},
        {"photo", "image/jpeg", "photo.jpg"},
        {"notes.txt", "application/pdf", "notes.txt"},
        {"=?UTF-8?B?w4Vyc3JhcHBvcnQucGRm?=", "application/pdf", "Årsrapport.pdf"},
        {"Ra\u030Apport.pdf", "application/pdf", "R\u00E5pport.pdf"},
        {"../../.bashrc", "text/plain", "bashrc.txt"},
        {"", "application/pdf", "attachment.pdf"},
    };
    for (const auto& [stored, mimeType, expected] : cases) {
        EXPECT_EQ(filename(attachment(1, stored, mimeType)), expected) << stored;
    }
    EXPECT_EQ(preferredExtension(""), std::nullopt);
    // A piece holding only a space counts as the type and yields no extension, whereas the empty
    // pieces in the next case are skipped.
    EXPECT_EQ(preferredExtension(" ;application/pdf"), std::nullopt);
    EXPECT_EQ(preferredExtension(";;application/pdf"), "pdf");
}

TEST(ExportNames, RiskyWhenTheStoredOrTheSavedNameRunsCode)
{
    // Either name is enough to make an attachment risky. "update" has no extension of its own, so
    // the result depends on the one its MIME type adds; application/octet-stream adds none and
    // leaves it harmless by this measure.
    const std::vector<std::tuple<std::string, std::string, bool>> cases{
        {"invoice.pdf", "application/pdf", false},
        {"invoice.exe", "application/pdf", true},
        // Decodes to invoice.exe: the name on disk runs, though the stored one has no extension.
        {"=?utf-8?b?aW52b2ljZS5leGU=?=", "application/octet-stream", true},
        {"=?utf-8?q?invoice=2Eexe?=", "application/pdf", true},
        // A nameless program gets the extension of its type.
        {"update", "application/x-msdownload", true},
        {"update", "application/x-ms-dos-executable", true},
        {"update", "application/x-shellscript", true},
        {"update", "application/octet-stream", false},
        {"report", "application/pdf", false},
        {"faktura.pdf.app", "application/octet-stream", true},
    };
    for (const auto& [stored, mimeType, risky] : cases) {
        EXPECT_EQ(isRisky(attachment(1, stored, mimeType)), risky) << stored << " " << mimeType;
    }
}

// Runs saveAll with a replaceable fetch function, a stop source and a list that collects the
// progress reports. The list grows over several saves within one test, so a test that saves
// repeatedly has to clear it.
class SaveAllTest : public ::testing::Test {
protected:
    Result save(const std::vector<Attachment>& attachments, const fs::path& folder)
    {
        return saveAll(
            attachments, folder, fetch, [this](const Progress& report) { reports.push_back(report); },
            stopSource.get_token());
    }

    Result save(const std::vector<Attachment>& attachments) { return save(attachments, directory.path()); }

    testing::TemporaryDirectory directory;
    std::vector<Progress> reports;
    std::stop_source stopSource;
    // For ids of one digit this gives 10 bytes, for example "bytes of 2", which the byte totals in
    // the tests build on.
    Fetch fetch = [](const Attachment& item, std::stop_token) { return toBytes("bytes of " + item.partId); };
};

TEST_F(SaveAllTest, NeverOverwritesAndNumbersFromTheFirstFreeName)
{
    std::ofstream(directory.path() / "Report.pdf") << "existing";
    const Result result = save({attachment(1, "Report.pdf"), attachment(2, "Report.pdf"), attachment(3, "Report.pdf")});

    // "Report.pdf" is on disk, so the first attachment becomes number 2, and each later one moves
    // past the names already used in this run.
    EXPECT_EQ(result.saved,
        (std::vector<fs::path>{
            directory.path() / "Report 2.pdf", directory.path() / "Report 3.pdf", directory.path() / "Report 4.pdf"}));
    EXPECT_TRUE(result.failed.empty());
    EXPECT_FALSE(result.cancelled);
    EXPECT_EQ(result.bytesWritten, 3 * 10);
    EXPECT_EQ(contents(directory.path() / "Report.pdf"), "existing");
    EXPECT_EQ(contents(directory.path() / "Report 3.pdf"), "bytes of 2");
    // No temporary file is left and nothing may run.
    EXPECT_EQ(entries(directory.path()),
        (std::vector<std::string>{"Report 2.pdf", "Report 3.pdf", "Report 4.pdf", "Report.pdf"}));
    for (const fs::path& file : result.saved) {
        // The mask drops special bits such as set-user-id, so only the read, write and execute
        // bits are compared.
        EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    }
    // The helper returns a true value on failure, so the negation means the attribute was set. On
    // a file system without user attributes the quarantine mark cannot be checked.
    if (!FileSystem::setExtendedAttribute(directory.path() / "Report.pdf", "user.probe", "1")) {
        EXPECT_TRUE(AttachmentQuarantine::isQuarantined(result.saved.front()));
    }
    // A report precedes each attachment and carries its original name, not the numbered one. A
    // last report with an empty name closes the run.
    EXPECT_EQ(reports,
        (std::vector<Progress>{
            {0, 3, 0, "Report.pdf"}, {1, 3, 10, "Report.pdf"}, {2, 3, 20, "Report.pdf"}, {3, 3, 30, ""}}));
}

TEST_F(SaveAllTest, ReservesNamesAcrossCaseAndCompoundExtensions)
{
    std::ofstream(directory.path() / "archive.TAR.GZ") << "x";
    // "Photo.JPG" and "photo.jpg" could coexist on a case-sensitive disk, but they would collide
    // once copied to one that ignores case, so the second gets a number. The path in the last name
    // is stripped, keeping the file inside the folder.
    const Result result = save({attachment(1, "Photo.JPG", "image/jpeg"), attachment(2, "photo.jpg", "image/jpeg"),
        attachment(3, "archive.TAR.GZ", "application/gzip"), attachment(4, "../../escape.sh", "text/x-sh")});
    EXPECT_EQ(result.saved,
        (std::vector<fs::path>{directory.path() / "Photo.JPG", directory.path() / "photo 2.jpg",
            directory.path() / "archive 2.TAR.GZ", directory.path() / "escape.sh"}));
    EXPECT_TRUE(result.failed.empty());
}

TEST_F(SaveAllTest, OneFailureDoesNotStopTheRun)
{
    fetch = [](const Attachment& item, std::stop_token) {
        if (item.id == 2) {
            throw std::runtime_error("the server refused the part");
        }
        return toBytes("0123456789");
    };
    const Result result = save({attachment(1, "a.pdf"), attachment(2, "b.pdf"), attachment(3, "c.pdf")});
    EXPECT_EQ(result.saved, (std::vector<fs::path>{directory.path() / "a.pdf", directory.path() / "c.pdf"}));
    EXPECT_EQ(result.failed, (std::vector<Failure>{{2, "b.pdf", "the server refused the part"}}));
    EXPECT_EQ(result.bytesWritten, 20);
    // A failed attachment counts as completed but adds no bytes: the report after b.pdf shows 2 of
    // 3 with the total still at 10.
    EXPECT_EQ(
        reports, (std::vector<Progress>{{0, 3, 0, "a.pdf"}, {1, 3, 10, "b.pdf"}, {2, 3, 10, "c.pdf"}, {3, 3, 20, ""}}));
}

TEST_F(SaveAllTest, UnwritableFolderIsRecordedPerAttachmentAndLeavesNothing)
{
    const fs::path notAFolder = directory.path() / "plain-file";
    std::ofstream(notAFolder) << "x";
    std::vector<fs::path> folders{directory.path() / "missing", notAFolder};
    const fs::path readOnly = directory.path() / "read-only";
    fs::create_directory(readOnly);
    // Read and execute permission let the folder be listed and entered, but no file can be created
    // in it.
    fs::permissions(readOnly, fs::perms::owner_read | fs::perms::owner_exec);
    // Root writes into read-only folders regardless.
    if (::geteuid() != 0) {
        folders.push_back(readOnly);
    }
    for (const fs::path& folder : folders) {
        // The fixture's list would otherwise still hold the reports of the previous folder.
        reports.clear();
        const Result result = save({attachment(1, "a.pdf"), attachment(2, "b.pdf")}, folder);
        EXPECT_TRUE(result.saved.empty()) << folder;
        ASSERT_EQ(result.failed.size(), 2U) << folder;
        EXPECT_EQ(result.failed[0].attachmentId, 1);
        EXPECT_EQ(result.failed[0].filename, "a.pdf");
        EXPECT_FALSE(result.failed[0].reason.empty());
        EXPECT_EQ(reports.back(), (Progress{2, 2, 0, ""}));
    }
    EXPECT_EQ(entries(readOnly), std::vector<std::string>{});
}

TEST_F(SaveAllTest, StopsAtTheCheckPointsAndKeepsWhatWasSaved)
{
    struct CancelCase {
        const char* name;
        // Runs during the fetch of the second attachment.
        std::function<Bytes(std::stop_source&)> secondFetch;
    };
    // Both ways a fetch can end after a stop request must give the same outcome: bytes that arrive
    // late are discarded, and the cancellation error is not recorded as a failure.
    const std::vector<CancelCase> cases{
        {"fetch returns its bytes",
            [](std::stop_source& source) {
                source.request_stop();
                return toBytes("late");
            }},
        {"fetch ends with the cancellation error",
            [](std::stop_source& source) -> Bytes {
                source.request_stop();
                throw CancellationError();
            }},
    };
    for (const CancelCase& c : cases) {
        testing::TemporaryDirectory folder;
        // A stop source cannot be reset once a stop is requested, so each case needs its own.
        std::stop_source source;
        std::vector<Progress> seen;
        const Fetch cancelling = [&](const Attachment& item, std::stop_token) {
            return item.id == 2 ? c.secondFetch(source) : toBytes("first");
        };
        const Result result = saveAll(
            {attachment(1, "a.pdf"), attachment(2, "b.pdf"), attachment(3, "c.pdf")}, folder.path(), cancelling,
            [&](const Progress& report) { seen.push_back(report); }, source.get_token());
        EXPECT_EQ(result.saved, std::vector<fs::path>{folder.path() / "a.pdf"}) << c.name;
        EXPECT_TRUE(result.failed.empty()) << c.name;
        EXPECT_TRUE(result.cancelled) << c.name;
        EXPECT_EQ(entries(folder.path()), std::vector<std::string>{"a.pdf"}) << c.name;
        // The interrupted attachment does not count as completed, so the closing report repeats 1
        // of 3 and the 5 bytes of "first".
        EXPECT_EQ(seen, (std::vector<Progress>{{0, 3, 0, "a.pdf"}, {1, 3, 5, "b.pdf"}, {1, 3, 5, ""}})) << c.name;
    }

    // A stop requested while a report is taken ends the run before the next fetch.
    int fetched = 0;
    fetch = [&fetched](const Attachment&, std::stop_token) {
        ++fetched;
        return toBytes("x");
    };
    const Result result = saveAll(
        {attachment(1, "a.pdf"), attachment(2, "b.pdf")}, directory.path(), fetch,
        [this](const Progress&) { stopSource.request_stop(); }, stopSource.get_token());
    // The first report comes before the first fetch, so a stop requested from it means that
    // nothing is fetched.
    EXPECT_EQ(fetched, 0);
    EXPECT_TRUE(result.cancelled);
    EXPECT_TRUE(result.saved.empty());
}

TEST_F(SaveAllTest, EmptyListReportsOnceAndReturnsTheEmptyResult)
{
    EXPECT_EQ(save({}), Result());
    // Even an empty run sends its closing report, which here equals a default Progress.
    EXPECT_EQ(reports, std::vector<Progress>{Progress()});
}

}  // namespace
}  // namespace corvane::AttachmentExport
