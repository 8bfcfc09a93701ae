#pragma once

#include "CoreModel/AccountKind.h"
#include "CoreModel/Mailbox.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corvane {
class Connection;
class MailStore;
}  // namespace corvane

// What a folder name typed by the user becomes, and whether a folder may be created, renamed, moved
// or deleted. Every engine runs the matching check before it sends anything to a server, so a
// refusal (a FolderError) leaves the store and the server as they were; no check writes anything.
//
// Paths here are the store's display paths: "/" separates the levels and empty levels do not count
// ('a//b/' has the levels 'a' and 'b'). Pseudo-mailboxes (Gmail's All Mail, remote id "ALL", and
// Microsoft categories, remote ids "category:…") are recognised by their remote id alone.
//
// The pure functions may run on any thread; the checks that take a MailStore each open one read
// transaction of their own and see the last committed state.
namespace corvane::FolderRules {

// In user-perceived characters (grapheme clusters), not bytes or UTF-16 units.
inline constexpr std::size_t maxNameLength = 100;

// The name trimmed of white space and line breaks and composed to NFC. Nothing when that is empty,
// longer than maxNameLength, holds "/" or a control or format character (tab, U+200B, U+200D …), or
// when the input is not UTF-8.
std::optional<std::string> cleanName(std::string_view name);

// Only custom folders may be renamed, moved or deleted.
bool isManageable(const Mailbox& mailbox);
// Whether a folder may be created in the mailbox or moved into it: any role on IMAP, iCloud and
// Microsoft accounts (a folder may go under the inbox), only custom labels on Gmail, and never
// All Mail or a category.
bool canContainFolders(const Mailbox& mailbox, AccountKind kind);

// Refusals in this order: invalidName, invalidParent, duplicate. No parent means the top level.
// Returns the clean name, which the engine then uses on the server.
std::string checkCreate(const MailStore& store, std::int64_t accountId, AccountKind kind, std::string_view name,
    const std::optional<Mailbox>& parent);
// Refusals in this order: notManageable, invalidName, duplicate. The folder itself is left out of
// the sibling check, so changing only the letter case passes. Returns the clean name.
std::string checkRename(const MailStore& store, const Mailbox& folder, std::string_view to);
// Refusals in this order: notManageable, invalidParent, duplicate. No parent means the top level;
// a move to the current parent passes without a sibling check.
void checkMove(const MailStore& store, const Mailbox& folder, AccountKind kind, const std::optional<Mailbox>& to);
// A folder with subfolders or messages may be deleted; asking the user first is the caller's business.
void checkDelete(const Mailbox& folder);

// The last level; the path unchanged when it has none (empty, or slashes only).
std::string lastComponent(std::string_view path);

// Refuses with duplicate when a mailbox of the account (pseudo-mailboxes and system folders
// included) other than `except` sits under exactly parentPath and has a last level equal to name
// under full case folding and canonical equivalence ('Work', 'WORK' and 'work' clash). Runs inside
// the caller's open transaction.
void checkUnique(Connection& db, std::int64_t accountId, std::string_view parentPath, std::string_view name,
    std::optional<std::int64_t> except);

}  // namespace corvane::FolderRules
