#include "Folders/IMAPFolderPaths.h"

#include "Folders/ModifiedUTF7.h"
#include "Platform/Ascii.h"

namespace corvane::IMAPFolderPaths {

namespace {

bool isUsable(const std::optional<std::string>& delimiter)
{
    return delimiter && !delimiter->empty();
}

// The text after the last delimiter: the last piece of a split that keeps empty pieces.
std::string_view lastPiece(std::string_view path, std::string_view delimiter)
{
    if (delimiter.empty()) {
        return path;
    }
    // Scanning forward splits as a left-to-right split would, also for a delimiter that can overlap itself.
    std::size_t start = 0;
    for (auto found = path.find(delimiter); found != std::string_view::npos; found = path.find(delimiter, start)) {
        start = found + delimiter.size();
    }
    return path.substr(start);
}

}  // namespace

std::string delimiter(std::optional<std::string_view> near, const std::vector<IMAPFolder>& folders)
{
    if (near) {
        for (const auto& folder : folders) {
            if (folder.path == *near) {
                if (isUsable(folder.delimiter)) {
                    return *folder.delimiter;
                }
                break;
            }
        }
    }
    for (const auto& folder : folders) {
        if (folder.role == MailboxRole::inbox) {
            if (isUsable(folder.delimiter)) {
                return *folder.delimiter;
            }
            break;
        }
    }
    for (const auto& folder : folders) {
        if (isUsable(folder.delimiter)) {
            return *folder.delimiter;
        }
    }
    return "/";
}

std::string personalPrefix(const std::vector<IMAPFolder>& folders, std::string_view delimiter)
{
    // INBOX is case-insensitive in IMAP in the ASCII sense only (RFC 3501 section 5.1), so a
    // non-ASCII letter never stands for one of its letters.
    const std::string candidate = Ascii::uppercased("INBOX" + std::string(delimiter));
    const IMAPFolder* first = nullptr;
    for (const auto& folder : folders) {
        const std::string upper = Ascii::uppercased(folder.path);
        if (upper == "INBOX") {
            continue;
        }
        if (!upper.starts_with(candidate)) {
            return {};
        }
        if (!first) {
            first = &folder;
        }
    }
    if (!first) {
        return {};
    }
    // ASCII upper-casing keeps lengths, so the matched prefix is exactly this many bytes of the path.
    return first->path.substr(0, candidate.size());
}

std::string childPath(std::optional<std::string_view> parent, std::string_view name, std::string_view delimiter,
    const std::vector<IMAPFolder>& folders)
{
    const std::string encoded = ModifiedUTF7::encode(name);
    if (parent) {
        return std::string(*parent) + std::string(delimiter) + encoded;
    }
    return personalPrefix(folders, delimiter) + encoded;
}

std::string renamed(std::string_view path, std::string_view to, std::string_view delimiter)
{
    const std::string_view leaf = lastPiece(path, delimiter);
    return std::string(path.substr(0, path.size() - leaf.size())) + ModifiedUTF7::encode(to);
}

std::string moved(std::string_view path, std::optional<std::string_view> to, std::string_view delimiter,
    const std::vector<IMAPFolder>& folders)
{
    const std::string leaf(lastPiece(path, delimiter));
    if (to) {
        return std::string(*to) + std::string(delimiter) + leaf;
    }
    return personalPrefix(folders, delimiter) + leaf;
}

}  // namespace corvane::IMAPFolderPaths
