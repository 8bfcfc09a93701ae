/*
 * Serves the reading view of a message by joining two stores: the database holds the rows, and the
 * blob store holds attachment bytes and HTML bodies under keys that those rows carry. Bytes are
 * looked up through the key in the record, so a record without a key, or with a key that has no
 * blob, gives nothing and not an error. Remote content permission passes through
 * remoteContentEntries for checking, allowing and revoking alike, which keeps the spelling of
 * stored entries and lookups the same.
 */
#include "Storage/ReaderStore.h"

#include "Coding/StoredForms.h"
#include "Platform/Clock.h"
#include "Platform/Unicode.h"
#include "Storage/AttachmentStore.h"
#include "Database/Connection.h"
#include "Storage/MessageListStore.h"
#include "Storage/Records.h"

#include <string_view>
#include <utility>

namespace corvane {

ReaderStore::RemoteContentEntries ReaderStore::remoteContentEntries(const std::string& sender)
{
    // Full Unicode lower case, so "ÅSA@Exempel.se" and "åsa@exempel.se" meet in one entry.
    RemoteContentEntries entries{.address = Unicode::lowercasedRepairing(sender), .domain = std::nullopt};
    const std::size_t at = entries.address.rfind('@');
    if (at != std::string::npos && at + 1 < entries.address.size()) {
        entries.domain = entries.address.substr(at);
    }
    return entries;
}

ReaderStore::ReaderStore(MailStore store)
    : store_(std::move(store))
{
}

std::optional<Bytes> ReaderStore::attachmentData(const Attachment& attachment) const
{
    // A key that is not well-formed names no file: treated like a missing one, so the caller
    // fetches the bytes again.
    if (!attachment.blob || !store_.blobs().contains(*attachment.blob)) {
        return std::nullopt;
    }
    return store_.blobs().get(*attachment.blob);
}

void ReaderStore::saveAttachmentData(std::int64_t attachmentId, const Bytes& data) const
{
    // The blob is stored first, so the row never names a key whose bytes are still to be written.
    // With a recorded size of 1000, storing 800 bytes leaves 1000, and storing 1200 makes it 1200.
    const std::string key = store_.blobs().put(data);
    store_.database()->writer().write([&](Connection& db) {
        db.execute("UPDATE attachment SET blob = ?, size = MAX(size, ?) WHERE id = ?", key,
            static_cast<std::int64_t>(data.size()), attachmentId);
    });
}

std::optional<std::string> ReaderStore::htmlBody(const Message& message) const
{
    if (!message.htmlBlob || !store_.blobs().contains(*message.htmlBlob)) {
        return std::nullopt;
    }
    const Bytes bytes = store_.blobs().get(*message.htmlBlob);
    return Unicode::utf8(Unicode::scalars(asStringView(bytes)));
}

std::vector<Attachment> ReaderStore::attachments(std::int64_t messageId) const
{
    return store_.database()->reader().read(
        [&](Connection& db) { return MessageListStore::attachments(db, messageId); });
}

std::optional<Attachment> ReaderStore::attachment(std::int64_t id) const
{
    return store_.database()->reader().read([&](Connection& db) { return fetchByKey<Attachment>(db, id); });
}

std::optional<Attachment> ReaderStore::attachment(std::int64_t messageId, const std::string& contentId) const
{
    const std::optional<std::string> bare = AttachmentStore::bareContentId(contentId);
    if (!bare) {
        return std::nullopt;
    }
    // Rows are stored with the bare id; the bracketed form still finds parts an engine stored as
    // its client gave them.
    return store_.database()->reader().read([&](Connection& db) {
        return fetchOne<Attachment>(db,
            "SELECT * FROM attachment WHERE message_id = ? "
            "AND (content_id = ? COLLATE NOCASE OR content_id = ? COLLATE NOCASE)",
            messageId, *bare, "<" + *bare + ">");
    });
}

bool ReaderStore::isRemoteContentAllowed(const std::string& sender) const
{
    const RemoteContentEntries entries = remoteContentEntries(sender);
    return store_.database()->reader().read([&](Connection& db) {
        Statement statement
            = db.prepare("SELECT EXISTS (SELECT 1 FROM remote_content_allow WHERE sender_or_domain IN (?, ?))");
        // Without a domain the address is bound twice, which fills both placeholders and matches
        // the same single entry.
        statement.bindAll(entries.address, entries.domain.value_or(entries.address));
        return statement.step() && statement.columnInt64(0) != 0;
    });
}

void ReaderStore::allowRemoteContent(const std::string& sender, RemoteContentScope scope) const
{
    const RemoteContentEntries entries = remoteContentEntries(sender);
    if (scope == RemoteContentScope::domain && !entries.domain) {
        return;
    }
    // Both branches are existing strings inside entries, so the reference stays valid through the
    // write below.
    const std::string& entry = scope == RemoteContentScope::domain ? *entries.domain : entries.address;
    const auto now = store_.clock().now();
    store_.database()->writer().write([&](Connection& db) {
        // An entry that is already allowed keeps its first created_at, because the unique
        // sender_or_domain makes the second insert a no-op.
        db.execute("INSERT OR IGNORE INTO remote_content_allow (sender_or_domain, created_at) VALUES (?, ?)", entry,
            StoredForms::formatDate(now));
    });
}

void ReaderStore::revokeRemoteContent(const std::string& sender) const
{
    const RemoteContentEntries entries = remoteContentEntries(sender);
    store_.database()->writer().write([&](Connection& db) {
        db.execute("DELETE FROM remote_content_allow WHERE sender_or_domain IN (?, ?)", entries.address,
            entries.domain.value_or(entries.address));
    });
}

std::vector<std::string> ReaderStore::remoteContentAllowList() const
{
    return store_.database()->reader().read([&](Connection& db) {
        Statement statement = db.prepare("SELECT sender_or_domain FROM remote_content_allow ORDER BY sender_or_domain");
        std::vector<std::string> entries;
        while (statement.step()) {
            entries.push_back(statement.columnText(0));
        }
        return entries;
    });
}

// In the update, the bare column names mean the stored row and excluded means the new values. A
// row holding 5 trackers and 3 remote resources that is saved again with 2 and 1 becomes 2 and 3.
void ReaderStore::savePrivacyStat(
    std::int64_t messageId, std::int64_t trackersBlocked, std::int64_t remoteBlocked) const
{
    store_.database()->writer().write([&](Connection& db) {
        db.execute("INSERT INTO privacy_stat (message_id, trackers_blocked, remote_blocked) VALUES (?, ?, ?) "
                   "ON CONFLICT (message_id) DO UPDATE SET trackers_blocked = excluded.trackers_blocked, "
                   "remote_blocked = MAX(remote_blocked, excluded.remote_blocked)",
            messageId, trackersBlocked, remoteBlocked);
    });
}

std::int64_t ReaderStore::trackersBlockedTotal() const
{
    return store_.database()->reader().read([&](Connection& db) -> std::int64_t {
        // SUM over no rows is NULL, hence the COALESCE. Rows of privacy_stat go with their
        // message, so the total can fall when messages are deleted.
        Statement statement = db.prepare("SELECT COALESCE(SUM(trackers_blocked), 0) FROM privacy_stat");
        return statement.step() ? statement.columnInt64(0) : 0;
    });
}

}  // namespace corvane
