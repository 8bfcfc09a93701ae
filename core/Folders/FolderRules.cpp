/*
 * Decides whether a folder operation may go ahead, throwing FolderError at the first rule it
 * breaks. The checks first look at the given name and mailboxes, and only then open a read on the
 * store to compare siblings. Sibling checks end in checkUnique, which takes parent and name from
 * each stored path. Create and rename return the cleaned name.
 */
#include "Folders/FolderRules.h"

#include "Folders/FolderError.h"
#include "Platform/Unicode.h"
#include "Database/Connection.h"
#include "Storage/MailStore.h"

#include <vector>

namespace corvane::FolderRules {

namespace {

constexpr std::string_view allMailRemoteId = "ALL";
constexpr std::string_view categoryPrefix = "category:";

bool isPseudoMailbox(const Mailbox& mailbox)
{
    return mailbox.remoteId == allMailRemoteId || mailbox.remoteId.starts_with(categoryPrefix);
}

// The pieces borrow from `path` and live as long as it does.
std::vector<std::string_view> components(std::string_view path)
{
    std::vector<std::string_view> result;
    std::size_t start = 0;
    // Runs once more when start equals the size, which ends a trailing slash. For 'a//b/' the
    // slashes at 1, 2 and 4 give 'a', an empty piece that is skipped, and 'b'.
    while (start <= path.size()) {
        const std::size_t slash = std::min(path.find('/', start), path.size());
        if (slash > start) {
            result.push_back(path.substr(start, slash - start));
        }
        start = slash + 1;
    }
    return result;
}

std::string parentPathOf(std::string_view path)
{
    const auto parts = components(path);
    std::string result;
    // Stops before the last level: 'a//b/c' gives 'a/b', and a single level gives the empty path
    // that stands for the top level.
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        if (i > 0) {
            result += '/';
        }
        result += parts[i];
    }
    return result;
}

// Canonical caseless matching: NFD, full case folding, NFD again (folding can undo a
// decomposition, as with U+0345). Text that is not UTF-8 only matches itself.
std::string caselessKey(std::string_view text)
{
    if (auto decomposed = Unicode::nfd(text)) {
        if (auto folded = Unicode::caseFolded(*decomposed)) {
            if (auto key = Unicode::nfd(*folded)) {
                return *key;
            }
        }
    }
    return std::string(text);
}

std::string cleanOrRefuse(std::string_view name)
{
    auto clean = cleanName(name);
    if (!clean) {
        throw FolderError(FolderError::Case::invalidName);
    }
    return std::move(*clean);
}

void checkUniqueInStore(const MailStore& store, std::int64_t accountId, std::string_view parentPath,
    std::string_view name, std::optional<std::int64_t> except)
{
    store.database()->reader().read([&](Connection& db) { checkUnique(db, accountId, parentPath, name, except); });
}

}  // namespace

std::optional<std::string> cleanName(std::string_view name)
{
    // Tested first, so the Unicode steps below work on valid text only.
    if (!Unicode::isValidUtf8(name)) {
        return std::nullopt;
    }
    const auto composed = Unicode::nfc(Unicode::trimmed(name));
    // A slash would split the name into two levels once it is part of a path.
    if (!composed || composed->empty() || composed->find('/') != std::string::npos) {
        return std::nullopt;
    }
    // Runs after trimming, so line breaks at the ends do no harm while one inside refuses the
    // name.
    for (char32_t scalar : Unicode::scalars(*composed)) {
        if (Unicode::isControlOrFormat(scalar)) {
            return std::nullopt;
        }
    }
    const auto length = Unicode::graphemeCount(*composed);
    // Exactly 100 characters pass and 101 are refused; a name that cannot be counted is refused
    // too.
    if (!length || *length > maxNameLength) {
        return std::nullopt;
    }
    return composed;
}

bool isManageable(const Mailbox& mailbox)
{
    // The role alone is not enough: a pseudo-mailbox is refused even when its role is custom.
    return mailbox.role == MailboxRole::custom && !isPseudoMailbox(mailbox);
}

bool canContainFolders(const Mailbox& mailbox, AccountKind kind)
{
    if (isPseudoMailbox(mailbox)) {
        return false;
    }
    switch (kind) {
    case AccountKind::imap:
    case AccountKind::icloud:
    case AccountKind::graph:
        return true;
    case AccountKind::gmail:
        return mailbox.role == MailboxRole::custom;
    }
    // A value outside the enumerators is refused. Without a default label the compiler can warn
    // when a new kind is not handled above.
    return false;
}

std::string checkCreate(const MailStore& store, std::int64_t accountId, AccountKind kind, std::string_view name,
    const std::optional<Mailbox>& parent)
{
    std::string clean = cleanOrRefuse(name);
    if (parent && (parent->accountId != accountId || !canContainFolders(*parent, kind))) {
        throw FolderError(FolderError::Case::invalidParent);
    }
    // The new folder has no id yet, so no row is left out of the comparison.
    checkUniqueInStore(
        store, accountId, parent ? std::string_view(parent->path) : std::string_view(), clean, std::nullopt);
    return clean;
}

std::string checkRename(const MailStore& store, const Mailbox& folder, std::string_view to)
{
    if (!isManageable(folder)) {
        throw FolderError(FolderError::Case::notManageable);
    }
    std::string clean = cleanOrRefuse(to);
    // Leaving out the folder's own row is what lets 'work' become 'Work', since both have the same
    // caseless key.
    checkUniqueInStore(store, folder.accountId, parentPathOf(folder.path), clean, folder.id);
    return clean;
}

void checkMove(const MailStore& store, const Mailbox& folder, AccountKind kind, const std::optional<Mailbox>& to)
{
    if (!isManageable(folder)) {
        throw FolderError(FolderError::Case::notManageable);
    }
    if (to) {
        // The added slash keeps the test to whole levels: 'Work/A' lies inside 'Work', but
        // 'Workshop' does not.
        const bool insideFolder = to->path.starts_with(folder.path + "/");
        if (to->accountId != folder.accountId || to->id == folder.id || !canContainFolders(*to, kind) || insideFolder) {
            throw FolderError(FolderError::Case::invalidParent);
        }
    }
    const std::string_view targetParentPath = to ? std::string_view(to->path) : std::string_view();
    // Under the same parent the move changes nothing, so a sibling that already clashes does not
    // block it.
    if (parentPathOf(folder.path) == targetParentPath) {
        return;
    }
    // A move keeps the folder's name, so the last level is compared as stored, without cleaning
    // it.
    checkUniqueInStore(store, folder.accountId, targetParentPath, lastComponent(folder.path), folder.id);
}

void checkDelete(const Mailbox& folder)
{
    if (!isManageable(folder)) {
        throw FolderError(FolderError::Case::notManageable);
    }
}

std::string lastComponent(std::string_view path)
{
    const auto parts = components(path);
    return std::string(parts.empty() ? path : parts.back());
}

void checkUnique(Connection& db, std::int64_t accountId, std::string_view parentPath, std::string_view name,
    std::optional<std::int64_t> except)
{
    // Folded once, before the loop; each row is then compared in code, on keys that SQL here does
    // not compute.
    const std::string wanted = caselessKey(name);
    auto rows = db.prepare("SELECT id, path FROM mailbox WHERE account_id = ?");
    rows.bind(1, accountId);
    while (rows.step()) {
        if (except && rows.columnInt64(0) == *except) {
            continue;
        }
        const std::string path = rows.columnText(1);
        // The parent path must match exactly and only the last level ignores case, so 'Work/A' and
        // 'work/a' do not clash. Testing the parent first limits the folding to siblings.
        if (parentPathOf(path) == parentPath && caselessKey(lastComponent(path)) == wanted) {
            throw FolderError(FolderError::Case::duplicate);
        }
    }
}

}  // namespace corvane::FolderRules
