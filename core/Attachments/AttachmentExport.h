#pragma once

#include "CoreModel/Attachment.h"
#include "CoreModel/Bytes.h"
#include "Platform/TypeCatalog.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

// Saving stored attachments into a folder the user chose, and the name each one gets.
namespace corvane::AttachmentExport {

struct Progress {
    // Attachments finished (saved or failed) before the one now handled; at the end, all.
    int completed = 0;
    int total = 0;
    std::int64_t bytesWritten = 0;
    // Display name of the attachment now handled; empty in the final report.
    std::string currentName;

    friend bool operator==(const Progress&, const Progress&) = default;
};

struct Failure {
    // Absent for an attachment that was never stored.
    std::optional<std::int64_t> attachmentId;
    // The display name (filename()).
    std::string filename;
    std::string reason;

    friend bool operator==(const Failure&, const Failure&) = default;
};

struct Result {
    // Where each saved file ended up, in the order saved.
    std::vector<std::filesystem::path> saved;
    // In the order of the attachments.
    std::vector<Failure> failed;
    bool cancelled = false;
    std::int64_t bytesWritten = 0;

    friend bool operator==(const Result&, const Result&) = default;
};

// Produces an attachment's bytes, from the store or the server, or throws (CancellationError
// when it gave up because `stop` was requested). Runs on the thread that called saveAll().
using Fetch = std::function<Bytes(const Attachment&, std::stop_token stop)>;
// Receives every report, on the thread that called saveAll(); the run waits for it to return.
using ProgressHandler = std::function<void(const Progress&)>;

// Compound extensions that stay whole when a number goes into a name (backup 2.tar.gz).
inline constexpr std::array<std::string_view, 5> doubleExtensions{"tar.gz", "tar.bz2", "tar.xz", "tar.zst", "tar.lz"};

// Saves the attachments one after another into `folder` and never overwrites a file: each is
// written to a hidden temporary file there, quarantined, and renamed without replacing
// anything to the first free name of "name.ext", "name 2.ext", "name 3.ext" … One
// attachment's failure is recorded and the run goes on; a stop request is honoured before each
// fetch and right after it, and files saved until then stay. Blocks; never throws.
Result saveAll(const std::vector<Attachment>& attachments, const std::filesystem::path& folder, const Fetch& fetch,
    const ProgressHandler& progress, std::stop_token stop, const TypeCatalog& catalog = TypeCatalog::system());

// The name the attachment is shown with and saved under (before any number): its stored name
// with encoded words decoded, composed (NFC) and made safe, given the usual extension of its
// MIME type when it has none.
std::string filename(const Attachment& attachment, const TypeCatalog& catalog = TypeCatalog::system());

// Whether opening the attachment could run code: its stored name or the name it is shown and saved
// under (filename()) has a risky extension. Both count, since a decoded name ("=?utf-8?b?…?=" that
// reads invoice.exe) or an added extension (a nameless application/x-msdownload) is what lands
// on disk.
bool isRisky(const Attachment& attachment, const TypeCatalog& catalog = TypeCatalog::system());

// The usual extension of a MIME type (parameters ignored); none for application/octet-stream
// and for types the catalogue does not know.
std::optional<std::string> preferredExtension(
    std::string_view mimeType, const TypeCatalog& catalog = TypeCatalog::system());

// (base, extension); the extension is empty when there is none and keeps a compound one whole.
std::pair<std::string, std::string> split(std::string_view name);

// base + suffix + "." + ext (no dot without an extension), the base shortened on whole
// characters so the name stays under 256 UTF-8 bytes; "attachment" for an empty base.
std::string fit(std::string_view base, std::string_view suffix, std::string_view ext);

// The first name from number `startingAt` on ("Report.pdf" below 2, then "Report 2.pdf" …)
// that is neither reserved (NFC, lower-cased) nor present in the folder, and its number.
std::pair<std::string, int> uniqueName(std::string_view name, const std::filesystem::path& folder,
    const std::unordered_set<std::string>& reserved, int startingAt);

}  // namespace corvane::AttachmentExport
