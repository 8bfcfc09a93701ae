/*
 * Saves mail attachments to a folder under readable names that replace no existing file. For each
 * attachment saveAll works out a name, fetches the bytes, writes them to a temporary file in the
 * target folder, quarantines that file and renames it into place. The naming helpers build on each
 * other: filename cleans the name and may add an extension, uniqueName numbers it, and split and
 * fit keep the extension whole while doing so. The set of reserved names is shared across one run,
 * so two attachments with the same name get different files. A failed attachment is recorded and
 * the run goes on; a cancellation ends it.
 */
#include "Attachments/AttachmentExport.h"

#include "Attachments/AttachmentQuarantine.h"
#include "MIME/MIME.h"
#include "MIME/TextScan.h"
#include "Platform/CancellationError.h"
#include "Platform/FileNames.h"
#include "Platform/FileOperations.h"
#include "Platform/TextSegments.h"
#include "Platform/Unicode.h"
#include "Platform/Uuid.h"

#include <algorithm>
#include <system_error>

namespace corvane::AttachmentExport {

namespace fs = std::filesystem;

namespace {

// Linux names are at most 255 bytes.
constexpr std::size_t nameLimit = 256;
// Renames that keep finding their name taken by another writer give up after this many.
constexpr int maximumRenameAttempts = 1000;

// Text that cannot be normalised is used as it came, so a name is not lost over it.
std::string composed(std::string_view text)
{
    if (auto normalized = Unicode::nfc(text)) {
        return std::move(*normalized);
    }
    return std::string(text);
}

// The key under which a run reserves a name: names that differ only in letter case or
// composition would be one file on a case-insensitive volume and confuse users on any.
std::string reservationKey(std::string_view name)
{
    return Unicode::lowercasedOrAscii(composed(name));
}

bool isTaken(const fs::path& path)
{
    // The status is that of a link itself, so a link pointing nowhere still counts as taken. When
    // the status cannot be read the name counts as free, and the rename that refuses to replace
    // has the last word.
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

std::string temporaryName()
{
    std::string uuid = Uuid::random();
    for (char& c : uuid) {
        if (c >= 'a' && c <= 'f') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return ".corvane-" + uuid + ".part";
}

// What the user reads about a failed attachment: the system's message for system errors
// (without the paths a filesystem_error adds), the text of any other error.
std::string reasonOf(const std::exception& error)
{
    // This must come before what(), because a filesystem_error is also a system_error and its
    // what() may contain paths.
    if (const auto* systemError = dynamic_cast<const std::system_error*>(&error)) {
        return systemError->code().message();
    }
    return error.what();
}

// Moves the quarantined temporary file to the first free name; throws std::system_error.
fs::path moveIntoPlace(const fs::path& temporary, const std::string& name, const fs::path& folder,
    const std::unordered_set<std::string>& reserved, std::string& chosen)
{
    int number = 1;
    for (int attempt = 0; attempt < maximumRenameAttempts; ++attempt) {
        // If "a.pdf" looks free but is taken by the time of the rename, used is 1 and the next
        // search starts at 2, which gives "a 2.pdf". Names already tried are not tried again.
        const auto [candidate, used] = uniqueName(name, folder, reserved, number);
        const fs::path target = AttachmentQuarantine::childPath(folder, candidate);
        const std::error_code error = FileSystem::renameNoReplace(temporary, target);
        if (!error) {
            chosen = candidate;
            return target;
        }
        // Just a taken name is worth another attempt; a different error would not go away with a
        // new number.
        if (error != std::errc::file_exists) {
            throw std::system_error(error, "rename");
        }
        // Another writer took the name since it was looked at.
        number = used + 1;
    }
    throw std::system_error(std::make_error_code(std::errc::file_exists), "rename");
}

}  // namespace

std::string filename(const Attachment& attachment, const TypeCatalog& catalog)
{
    std::string name = attachment.filename;
    // The marker "=?" opens a MIME encoded word. Decoding comes before the clean-up below, so
    // characters hidden in the encoding are cleaned too.
    if (name.find("=?") != std::string::npos) {
        name = MIME::decodeEncodedWords(name);
    }
    const std::string safe = safeFilename(composed(name));
    if (!pathExtension(safe).empty()) {
        return safe;
    }
    // Reached when the name has no extension: "report" becomes "report.pdf" if the catalogue gives
    // pdf for the MIME type. Going through fit keeps the longer name within the limit.
    if (const auto extension = preferredExtension(attachment.mimeType, catalog)) {
        return fit(safe, "", *extension);
    }
    return safe;
}

bool isRisky(const Attachment& attachment, const TypeCatalog& catalog)
{
    // Both the name as sent and the name as saved are checked, because decoding or an added
    // extension can change what the ending is.
    return AttachmentQuarantine::isRisky(attachment.filename)
        || AttachmentQuarantine::isRisky(filename(attachment, catalog));
}

std::optional<std::string> preferredExtension(std::string_view mimeType, const TypeCatalog& catalog)
{
    std::string_view first;
    // Finds the first non-empty part between semicolons. For ";text/plain;charset=utf-8" the part
    // before the first semicolon is empty, so start moves to 1 and the result is "text/plain".
    // Setting start past the end stops the loop when every part is empty.
    for (std::size_t start = 0; start <= mimeType.size();) {
        const std::size_t end = std::min(mimeType.find(';', start), mimeType.size());
        if (end > start) {
            first = mimeType.substr(start, end - start);
            break;
        }
        start = end + 1;
    }
    const std::string type = Unicode::lowercasedOrAscii(MIME::TextScan::trimmed(first, true));
    // The generic binary type says nothing about the content, so no extension is derived from it.
    if (type.empty() || type == "application/octet-stream") {
        return std::nullopt;
    }
    const auto known = catalog.typeForMimeType(type);
    if (!known) {
        return std::nullopt;
    }
    return catalog.preferredExtension(*known);
}

std::pair<std::string, std::string> split(std::string_view name)
{
    for (const std::string_view compound : doubleExtensions) {
        // The compound extensions are ASCII, so comparing ASCII without case matches the
        // lower-cased name, and their length in characters is their length in bytes.
        const std::size_t tail = compound.size() + 1;
        // If "tar.gz" is among the compounds, "backup.tar.gz" has 13 bytes and a tail of 7, so the
        // dot is at index 6 and the base is "backup". Demanding more bytes than the tail keeps the
        // base from being empty.
        if (name.size() > tail && name[name.size() - tail] == '.'
            && MIME::TextScan::startsWithIgnoringAsciiCase(name.substr(name.size() - compound.size()), compound)) {
            return {std::string(name.substr(0, name.size() - tail)),
                std::string(name.substr(name.size() - compound.size()))};
        }
    }
    const std::string_view extension = pathExtension(name);
    // A name that is nothing but a dot and an extension, such as ".profile", stays whole as the
    // base.
    if (!extension.empty() && extension.size() + 1 < name.size()) {
        return {std::string(name.substr(0, name.size() - extension.size() - 1)), std::string(extension)};
    }
    return {std::string(name), std::string()};
}

std::string fit(std::string_view base, std::string_view suffix, std::string_view ext)
{
    std::string tail(suffix);
    if (!ext.empty()) {
        tail += '.';
        tail += ext;
    }
    if (base.empty()) {
        base = "attachment";
    }
    // Shortening removes whole graphemes from the end of the base, so neither a UTF-8 sequence nor
    // a combined character is cut in half. The suffix and extension are left intact.
    std::vector<std::string_view> characters = TextSegments::graphemes(base);
    std::size_t size = base.size();
    // A base of 254 ASCII bytes with ".pdf" makes 258, so three characters go and the result has
    // 255 bytes.
    while (size + tail.size() >= nameLimit) {
        size -= characters.back().size();
        characters.pop_back();
        if (characters.empty()) {
            return "attachment" + tail;
        }
    }
    return std::string(base.substr(0, size)) + tail;
}

std::pair<std::string, int> uniqueName(
    std::string_view name, const fs::path& folder, const std::unordered_set<std::string>& reserved, int startingAt)
{
    const auto [base, extension] = split(name);
    for (int number = startingAt;; ++number) {
        // Number 1 stands for the name unchanged; from 2 on the number goes before the extension,
        // as in "report 2.pdf". The number is returned with the name so that a caller can resume
        // after it.
        const std::string candidate
            = number < 2 ? std::string(name) : fit(base, " " + std::to_string(number), extension);
        // Compares by key, so a saved "Report.pdf" also blocks "report.pdf" within the run, even
        // where the file system would allow both.
        if (reserved.contains(reservationKey(candidate))) {
            continue;
        }
        if (isTaken(folder / candidate)) {
            continue;
        }
        return {candidate, number};
    }
}

Result saveAll(const std::vector<Attachment>& attachments, const fs::path& folder, const Fetch& fetch,
    const ProgressHandler& progress, std::stop_token stop, const TypeCatalog& catalog)
{
    Result result;
    const int total = static_cast<int>(attachments.size());
    std::unordered_set<std::string> reserved;
    for (int index = 0; index < total; ++index) {
        const Attachment& attachment = attachments[static_cast<std::size_t>(index)];
        const std::string name = filename(attachment, catalog);
        // Reported before the fetch, so index is the number of attachments already dealt with and
        // starts at 0.
        progress(Progress{index, total, result.bytesWritten, name});
        if (stop.stop_requested()) {
            result.cancelled = true;
            break;
        }
        try {
            const Bytes bytes = fetch(attachment, stop);
            // A fetch may return its bytes although a stop came meanwhile; checking again keeps
            // them from being written.
            if (stop.stop_requested()) {
                result.cancelled = true;
                break;
            }
            // The temporary file is in the target folder itself, so the final step is a rename
            // within one directory and not a copy.
            const fs::path temporary = AttachmentQuarantine::childPath(folder, temporaryName());
            FileSystem::writeNewFile(temporary, asStringView(bytes));
            std::string chosen;
            fs::path target;
            try {
                // Done before the rename, so the file does not appear under its final name without
                // the mark.
                AttachmentQuarantine::quarantine(temporary);
                target = moveIntoPlace(temporary, name, folder, reserved, chosen);
            } catch (...) {
                // Removing with an error code does not throw, so the original error is the one
                // passed on.
                std::error_code ignored;
                fs::remove(temporary, ignored);
                throw;
            }
            // The name actually chosen is reserved, which may carry a number, and not the one
            // first asked for.
            reserved.insert(reservationKey(chosen));
            result.saved.push_back(target);
            result.bytesWritten += static_cast<std::int64_t>(bytes.size());
        } catch (const CancellationError&) {
            // A cancellation thrown by the fetch ends the run and is not listed as a failure;
            // files saved earlier stay in the result.
            result.cancelled = true;
            break;
        } catch (const std::exception& error) {
            result.failed.push_back(Failure{attachment.id, name, reasonOf(error)});
        } catch (...) {
            result.failed.push_back(Failure{attachment.id, name, "unknown error"});
        }
    }
    // The last report is also sent after a cancellation. With two saved and one failed out of five
    // it says 3 of 5, and the empty name shows that no attachment is in progress.
    progress(Progress{static_cast<int>(result.saved.size() + result.failed.size()), total, result.bytesWritten, ""});
    return result;
}

}  // namespace corvane::AttachmentExport
