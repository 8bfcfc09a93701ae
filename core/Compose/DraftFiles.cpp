/*
 * Turns the folder and file paths of draft rows into paths that may be deleted or read, or refuses
 * them. An operation on a draft first resolves its folder with draftFolder and then, for a file,
 * resolves that below the folder with inside; the disk operation uses the path they return, not
 * the one from the row. The linkAtEnd flag separates two uses: a deletion accepts a link as the
 * last part, because the link itself is removed, while the checks before reading or writing accept
 * none.
 */
#include "Compose/DraftFiles.h"

#include "MIME/OutgoingError.h"
#include "Platform/Log.h"
#include "Storage/MailStore.h"
#include "Storage/StorageLocation.h"

#include <set>
#include <system_error>

namespace corvane {

namespace fs = std::filesystem;

namespace {

// Works on the text alone and never touches the disk: "/a/./b/../c/" becomes "/a/c/" and then
// "/a/c". Two spellings of one folder must end up equal, since callers compare the results with ==
// and look them up in a set.
fs::path normal(const fs::path& path)
{
    fs::path result = path.lexically_normal();
    // "folder/" names the folder itself.
    if (!result.has_filename() && result.has_parent_path() && result != result.root_path()) {
        result = result.parent_path();
    }
    return result;
}

// Looks at the entry itself, not at what a link points to. An entry that does not exist counts as
// no link, so inside can accept a path with nothing at it; callers test for existence themselves.
bool isLink(const fs::path& path)
{
    std::error_code error;
    const fs::file_status status = fs::symlink_status(path, error);
    return !error && fs::is_symlink(status);
}

void refuse(const std::string& what, const std::string& path)
{
    Log::error("compose", "Utkastets sökväg avvisades (" + what + "): " + path);
}

}  // namespace

DraftFiles::DraftFiles(fs::path draftsDirectory)
    : directory_(normal(draftsDirectory))
{
}

DraftFiles DraftFiles::of(const MailStore& store)
{
    return DraftFiles(StorageLocation{store.blobs().directory().parent_path()}.draftsDirectory());
}

std::optional<fs::path> DraftFiles::inside(const fs::path& base, const fs::path& item, bool linkAtEnd) const
{
    if (!item.is_absolute()) {
        return std::nullopt;
    }
    const fs::path target = normal(item);
    const fs::path relative = target.lexically_relative(base);
    // An empty result means that no relative path exists, "." is the base itself, and a leading
    // ".." lies outside. With base /d/drafts/7, the item /d/drafts/7/../8/a.txt normalizes to
    // /d/drafts/8/a.txt, which is "../8/a.txt" from the base and is refused.
    if (relative.empty() || relative == "." || *relative.begin() == "..") {
        return std::nullopt;
    }
    // Every level below the drafts folder, not only below `base`: a draft folder reached
    // through a link is refused as much as a file.
    const fs::path fromDrafts = target.lexically_relative(directory_);
    // The drafts folder itself is not tested, so it may be a link. For /d/drafts/7/a.txt the loop
    // tests /d/drafts/7 and then /d/drafts/7/a.txt.
    fs::path level = directory_;
    for (auto part = fromDrafts.begin(); part != fromDrafts.end(); ++part) {
        level /= *part;
        const bool last = std::next(part) == fromDrafts.end();
        if (isLink(level) && !(last && linkAtEnd)) {
            return std::nullopt;
        }
    }
    return target;
}

std::optional<fs::path> DraftFiles::draftFolder(const std::optional<std::string>& folder, bool linkAtEnd) const
{
    if (!folder || folder->empty()) {
        return std::nullopt;
    }
    auto target = inside(directory_, *folder, linkAtEnd);
    // One level down: a folder inside another draft's folder is none of a draft's own.
    if (target && target->parent_path() != directory_) {
        return std::nullopt;
    }
    return target;
}

bool DraftFiles::isDraftFolder(const std::string& folder) const noexcept
{
    try {
        const auto target = draftFolder(folder, false);
        std::error_code error;
        // The status of a missing folder is "not found", so a well-formed path with nothing at it
        // gives false too.
        return target && fs::is_directory(fs::symlink_status(*target, error));
    } catch (const std::exception&) {
        return false;
    }
}

void DraftFiles::removeFolder(const std::optional<std::string>& folder) const noexcept
{
    if (!folder || folder->empty()) {
        return;
    }
    try {
        // A link is accepted here because remove_all deletes the link and leaves its target alone.
        const auto target = draftFolder(folder, true);
        if (!target) {
            refuse("mapp", *folder);
            return;
        }
        std::error_code ignored;
        fs::remove_all(*target, ignored);
    } catch (const std::exception& error) {
        // Path arithmetic can throw bad_alloc; a folder that stays is no failure here.
        Log::warning("compose", std::string("Utkastets mapp kunde inte tas bort: ") + error.what());
    }
}

bool DraftFiles::removeFile(const std::optional<std::string>& folder, const std::string& file) const noexcept
{
    try {
        // The folder must not be a link, or the file would be removed in the link's target; only
        // the file itself may be one.
        const auto base = draftFolder(folder, false);
        const auto target = base ? inside(*base, file, true) : std::nullopt;
        if (!target) {
            refuse("fil", file);
            return false;
        }
        std::error_code error;
        // fs::remove also deletes an empty directory, so directories have to be turned away before
        // it is called.
        if (fs::is_directory(fs::symlink_status(*target, error))) {
            refuse("mapp i stället för fil", file);
            return false;
        }
        // Also false when the file was already gone, and nothing is logged then.
        return fs::remove(*target, error);
    } catch (const std::exception& error) {
        Log::warning("compose", std::string("Bilagan kunde inte tas bort: ") + error.what());
        return false;
    }
}

void DraftFiles::removeFoldersExcept(const std::vector<std::string>& owned) const noexcept
{
    try {
        // Holds normal forms, the same form the loop below gives each entry; comparing raw text
        // would miss a row that spells its folder with a trailing slash and delete a folder in
        // use.
        std::set<fs::path> kept;
        for (const std::string& folder : owned) {
            if (const auto target = draftFolder(folder, true)) {
                kept.insert(*target);
            }
        }
        std::error_code error;
        // If the drafts folder cannot be opened, the error code is set and the loop has no
        // entries.
        for (const fs::directory_entry& entry : fs::directory_iterator(directory_, error)) {
            std::error_code status;
            // is_directory follows links, so is_symlink is needed to catch links to files and
            // links whose target is gone.
            const bool folder = entry.is_directory(status) || entry.is_symlink(status);
            if (folder && !kept.contains(normal(entry.path()))) {
                Log::info("compose", "Utkastmapp utan utkast tas bort: " + entry.path().string());
                removeFolder(entry.path().string());
            }
        }
    } catch (const std::exception& error) {
        Log::warning("compose", std::string("Utkastmapparna kunde inte gås igenom: ") + error.what());
    }
}

void DraftFiles::checkAttachments(
    const std::vector<MIME::OutgoingAttachment>& attachments, const std::optional<std::string>& folder) const
{
    for (const MIME::OutgoingAttachment& attachment : attachments) {
        if (attachment.data) {
            continue;
        }
        // An attachment with neither bytes nor a path becomes an empty path, which is not
        // absolute, so holds refuses it and the call throws.
        const std::string path = attachment.path.value_or("");
        if (!holds(folder, path)) {
            refuse("bilaga", path);
            throw MIME::OutgoingError::attachmentMissing(attachment.filename);
        }
    }
}

bool DraftFiles::holds(const std::optional<std::string>& folder, const std::string& file) const noexcept
{
    try {
        const auto base = draftFolder(folder, false);
        // Unlike in removeFile, a link at the end is refused: reading would follow it out of the
        // draft's folder.
        const auto target = base ? inside(*base, file, false) : std::nullopt;
        std::error_code error;
        return target && fs::is_regular_file(fs::symlink_status(*target, error));
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace corvane
