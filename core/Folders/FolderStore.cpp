/*
 * Answers questions about folders and applies bulk changes with SQL on the mailbox, message and
 * message_mailbox tables. The store's own path, split by "/", decides which folders lie below
 * another; the server path in a remote id, split by the delimiter passed in, decides which ids are
 * rewritten. For a clean-up, messageIds has to run while the links in message_mailbox still exist,
 * since it finds messages through them, and deleteMessagesWithoutMailbox once they are gone, since
 * it spares any message still linked.
 */
#include "Folders/FolderStore.h"

#include "Folders/IMAPRemoteId.h"
#include "Platform/Unicode.h"
#include "Database/Connection.h"
#include "Storage/MessageStore.h"
#include "Storage/Records.h"

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <utility>

namespace corvane {

namespace {

// Caps the parameters bound in one DELETE: 1,200 ids run as batches of 500, 500 and 200.
constexpr std::size_t deleteBatchSize = 500;

// Three gives "?, ?, ?". Zero gives empty text, so each caller makes sure of at least one value
// before it builds an IN list.
std::string placeholders(std::size_t count)
{
    std::string text;
    for (std::size_t index = 0; index < count; ++index) {
        text += index == 0 ? "?" : ", ?";
    }
    return text;
}

std::size_t characterCount(const std::string& text)
{
    return Unicode::graphemeCount(text).value_or(text.size());
}

// The folder is matched by id, its descendants by path: for "Work" the prefix is "Work/", which
// keeps "Work/2024" and passes over "Workshop". A folder without an id matches no row itself, so
// only its descendants come back.
std::vector<Mailbox> subtree(Connection& db, const Mailbox& folder)
{
    const std::string below = folder.path + "/";
    std::vector<Mailbox> kept;
    for (Mailbox& row : fetchAll<Mailbox>(db, "SELECT * FROM mailbox WHERE account_id = ?", folder.accountId)) {
        if ((folder.id && row.id == folder.id) || row.path.starts_with(below)) {
            kept.push_back(std::move(row));
        }
    }
    // A descendant's path holds its ancestor's and is longer, so the longest come first.
    std::stable_sort(kept.begin(), kept.end(), [](const Mailbox& left, const Mailbox& right) {
        return characterCount(left.path) > characterCount(right.path);
    });
    return kept;
}

// The new server path when `path` is the renamed folder or lies below it. The delimiter must
// follow the old path, so "Workshop" is no child of "Work"; without one only the folder matches.
std::optional<std::string> rewrittenPath(
    std::string_view path, std::string_view from, std::string_view to, std::string_view delimiter)
{
    if (path == from) {
        return std::string(to);
    }
    // The test for an empty delimiter is needed because every text starts with an empty one, which
    // would let "Workshop" pass as a child of "Work".
    if (delimiter.empty() || !path.starts_with(from) || !path.substr(from.size()).starts_with(delimiter)) {
        return std::nullopt;
    }
    // The remainder keeps its leading delimiter: moving "Work" to "Archive/Work" leaves "/2024" of
    // "Work/2024" and gives "Archive/Work/2024".
    return std::string(to) + std::string(path.substr(from.size()));
}

}  // namespace

FolderStore::FolderStore(MailStore store)
    : store_(std::move(store))
{
}

std::vector<Mailbox> FolderStore::folderSubtree(const Mailbox& folder) const
{
    return store_.database()->reader().read([&](Connection& db) { return subtree(db, folder); });
}

FolderStore::FolderContent FolderStore::folderContent(const Mailbox& folder) const
{
    const std::vector<Mailbox> rows = folderSubtree(folder);
    FolderContent content;
    // The subtree includes the folder's own row, which must not count as its subfolder; without an
    // id no such row was matched, so each row counts.
    content.subfolders = static_cast<std::int64_t>(
        std::count_if(rows.begin(), rows.end(), [&](const Mailbox& row) { return !folder.id || row.id != folder.id; }));
    if (rows.empty()) {
        return content;
    }
    content.messages = store_.database()->reader().read([&](Connection& db) -> std::int64_t {
        // DISTINCT counts a message once even if several folders of the subtree hold it.
        Statement statement = db.prepare("SELECT COUNT(DISTINCT message_id) FROM message_mailbox WHERE mailbox_id IN ("
            + placeholders(rows.size()) + ")");
        for (std::size_t index = 0; index < rows.size(); ++index) {
            statement.bind(static_cast<int>(index + 1), *rows[index].id);
        }
        return statement.step() ? statement.optionalInt64(0).value_or(0) : 0;
    });
    return content;
}

void FolderStore::setFavorite(std::int64_t mailboxId, bool favorite) const
{
    store_.database()->writer().write(
        [&](Connection& db) { db.execute("UPDATE mailbox SET is_favorite = ? WHERE id = ?", favorite, mailboxId); });
}

std::vector<std::int64_t> FolderStore::messageIds(const std::vector<std::int64_t>& inMailboxes) const
{
    if (inMailboxes.empty()) {
        return {};
    }
    return store_.database()->reader().read([&](Connection& db) {
        Statement statement = db.prepare("SELECT DISTINCT message_id FROM message_mailbox WHERE mailbox_id IN ("
            + placeholders(inMailboxes.size()) + ")");
        for (std::size_t index = 0; index < inMailboxes.size(); ++index) {
            statement.bind(static_cast<int>(index + 1), inMailboxes[index]);
        }
        std::vector<std::int64_t> ids;
        while (statement.step()) {
            ids.push_back(statement.columnInt64(0));
        }
        return ids;
    });
}

// Links are tested inside the DELETE itself, so a message that still sits in another folder is
// left alone. A repeated id finds its row already gone.
void FolderStore::deleteMessagesWithoutMailbox(const std::vector<std::int64_t>& messageIds) const
{
    if (messageIds.empty()) {
        return;
    }
    store_.database()->writer().write([&](Connection& db) {
        // Cascades take attachments, addresses, snoozes and privacy rows, a trigger the search
        // entry; the threads are recounted so none keeps counting messages that are gone.
        std::set<std::int64_t> threads;
        for (std::size_t start = 0; start < messageIds.size(); start += deleteBatchSize) {
            const std::size_t count = std::min(deleteBatchSize, messageIds.size() - start);
            Statement statement = db.prepare("DELETE FROM message WHERE id IN (" + placeholders(count)
                + ") AND NOT EXISTS (SELECT 1 FROM message_mailbox mm WHERE mm.message_id = message.id) "
                  "RETURNING thread_id");
            for (std::size_t index = 0; index < count; ++index) {
                statement.bind(static_cast<int>(index + 1), messageIds[start + index]);
            }
            // RETURNING yields one row per deleted message, so threads of spared messages are not
            // collected; a message without a thread is skipped.
            while (statement.step()) {
                if (const auto thread = statement.optionalInt64(0)) {
                    threads.insert(*thread);
                }
            }
        }
        // Waits for the last batch, because one thread can lose messages in several; the set gives
        // each thread once.
        MessageStore::recountThreads(db, threads);
    });
}

void FolderStore::rewriteIMAPFolderPaths(
    std::int64_t accountId, const std::string& from, const std::string& to, const std::string& delimiter) const
{
    store_.database()->writer().write([&](Connection& db) {
        // Compared here as exact byte prefixes: a server's folder name never becomes a LIKE pattern.
        std::vector<std::int64_t> changed;
        Statement updateMailbox = db.prepare("UPDATE mailbox SET remote_id = ? WHERE id = ?");
        for (const Mailbox& row : fetchAll<Mailbox>(db, "SELECT * FROM mailbox WHERE account_id = ?", accountId)) {
            const std::optional<std::string> remoteId = rewrittenPath(row.remoteId, from, to, delimiter);
            if (!remoteId) {
                continue;
            }
            updateMailbox.reset();
            updateMailbox.bindAll(*remoteId, *row.id);
            updateMailbox.run();
            changed.push_back(*row.id);
        }
        // Also keeps the IN list below from being empty.
        if (changed.empty()) {
            return;
        }

        Statement select = db.prepare("SELECT id, remote_id FROM message WHERE account_id = ? AND id IN "
                                      "(SELECT message_id FROM message_mailbox WHERE mailbox_id IN ("
            + placeholders(changed.size()) + "))");
        select.bind(1, accountId);
        for (std::size_t index = 0; index < changed.size(); ++index) {
            // Position 1 holds the account, so the mailbox ids start at 2.
            select.bind(static_cast<int>(index + 2), changed[index]);
        }
        // Rows are collected in full before the first update, so the select is not still stepping
        // through the table while it is changed.
        std::vector<std::pair<std::int64_t, std::string>> messages;
        while (select.step()) {
            messages.emplace_back(select.columnInt64(0), select.columnText(1));
        }

        Statement updateMessage = db.prepare("UPDATE message SET remote_id = ? WHERE id = ?");
        for (const auto& [id, remoteId] : messages) {
            const std::optional<IMAPRemoteId::ParsedRemoteId> parsed = IMAPRemoteId::parse(remoteId);
            if (!parsed) {
                continue;
            }
            // A message can be linked to a renamed folder and yet name another in its remote id;
            // such an id stays as it is.
            const std::optional<std::string> path = rewrittenPath(parsed->path, from, to, delimiter);
            if (!path) {
                continue;
            }
            updateMessage.reset();
            // Only the path changes: "7:42:Work" becomes "7:42:Archive/Work", with both numbers
            // carried over.
            updateMessage.bindAll(IMAPRemoteId::remoteId(*path, parsed->uidValidity, parsed->uid), id);
            updateMessage.run();
        }
    });
}

}  // namespace corvane
