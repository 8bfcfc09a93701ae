/*
 * Writes attachment bytes to private, marked files and tells which file names are risky to open.
 * `write` picks a directory per attachment and passes the target to replaceFile, which fills a
 * temporary file, quarantines it and renames it into place. The names joined to a folder here go
 * through childPath, which rejects a bad name instead of repairing it.
 */
#include "Attachments/AttachmentQuarantine.h"

#include "Platform/FileNames.h"
#include "Platform/FileOperations.h"
#include "Platform/FileSystem.h"
#include "Platform/Unicode.h"
#include "Platform/Uuid.h"

#include <string>

namespace corvane::AttachmentQuarantine {

namespace fs = std::filesystem;

namespace {

}  // namespace

const std::unordered_set<std::string>& riskyExtensions()
{
    // Built once, on the first call, even when several threads arrive together; the returned
    // reference stays valid from then on.
    static const std::unordered_set<std::string> extensions{// code and links elsewhere
        "app", "pkg", "mpkg", "dmg", "command", "sh", "zsh", "bash", "csh", "tool", "scpt", "scptd", "applescript",
        "workflow", "terminal", "jar", "exe", "msi", "bat", "cmd", "com", "scr", "ps1", "vbs", "js", "jse", "wsf",
        "hta", "lnk", "iso", "img", "action", "definition", "inetloc", "webloc", "fileloc", "url", "docm", "xlsm",
        "pptm", "dotm", "xlam", "html", "htm", "shtml", "svg", "xhtml", "mht", "mhtml", "prefpane", "kext", "plugin",
        "service", "osax", "dylib", "so", "py", "pl", "rb", "php",
        // what this platform runs or installs when a file is opened
        "desktop", "appimage", "run", "bin", "deb", "rpm", "flatpak", "flatpakref", "flatpakrepo", "snap", "ksh",
        "tcsh", "fish", "ko", "pyz"};
    return extensions;
}

bool isRisky(std::string_view filename)
{
    const std::string_view extension = pathExtension(filename);
    return !extension.empty() && riskyExtensions().contains(Unicode::lowercasedOrAscii(extension));
}

fs::path childPath(const fs::path& folder, std::string_view name)
{
    // The explicit length of 2 keeps the NUL in the search set; a plain literal would end before
    // it.
    const bool single = !name.empty() && name != "." && name != ".."
        && name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
    fs::path child = folder / fs::path(std::string(name));
    // Checks the joined path as well as the text. The folder must come without a trailing slash:
    // the parent of "a/x" is "a", which does not compare equal to "a/", so this would throw.
    if (!single || child.parent_path() != folder || child.filename() != fs::path(std::string(name))) {
        throw fs::filesystem_error(
            "file name outside its folder", folder, std::make_error_code(std::errc::invalid_argument));
    }
    return child;
}

void quarantine(const fs::path& file)
{
    FileSystem::restrictToOwner(file);
    // Best effort: tmpfs before Linux 6.6, FAT and many network shares have no user attributes.
    FileSystem::setExtendedAttribute(file, std::string(originAttribute), originURL);
}

bool isQuarantined(const fs::path& file)
{
    // An attribute that is present but empty counts as no mark.
    const auto value = FileSystem::extendedAttribute(file, std::string(originAttribute));
    return value && !value->empty();
}

void replaceFile(const Bytes& bytes, const fs::path& target)
{
    // Staying in the target's directory keeps the rename within one file system, and the random
    // part keeps simultaneous writers apart.
    const fs::path temporary = childPath(target.parent_path(), ".corvane-" + Uuid::random() + ".part");
    FileSystem::writeNewFile(temporary, asStringView(bytes));
    std::error_code error;
    try {
        // Marked before it takes the name, so the file never shows unmarked.
        quarantine(temporary);
    } catch (const fs::filesystem_error& failure) {
        error = failure.code();
    }
    if (!error) {
        fs::rename(temporary, target, error);
    }
    if (error) {
        // A failed removal is ignored so that the caller gets the error that stopped the
        // replacement.
        std::error_code ignored;
        fs::remove(temporary, ignored);
        throw fs::filesystem_error("replace", temporary, target, error);
    }
}

fs::path write(const Bytes& bytes, std::string_view filename, std::int64_t attachmentId, const fs::path& folder)
{
    // A directory per id keeps equal names apart: attachments 7 and 8 may both be called a.pdf.
    const fs::path directory = childPath(folder, std::to_string(attachmentId));
    FileSystem::createPrivateDirectories(directory);
    const fs::path file = childPath(directory, safeFilename(filename));
    replaceFile(bytes, file);
    return file;
}

}  // namespace corvane::AttachmentQuarantine
