/*
 * Serves attachment bytes and HTML bodies from the blob store, and keeps the remote-content allow
 * list and the per-message privacy counts in the database. A row holds a blob key, and bytes are
 * read only when that key is set and the blob store has it; otherwise the caller gets nothing.
 * Allow-list entries are lower-cased text, either the whole sender or "@" plus its domain, so
 * checking, allowing and revoking have to build them in the same way.
 */
#include "Storage/MailStore.h"

#include "Coding/StoredForms.h"
#include "Platform/Clock.h"
#include "Platform/Unicode.h"
#include "Storage/Records.h"

#include <string_view>
#include <utility>

namespace corvane {

namespace {

// The text after the last "@" of the lower-cased sender; nothing when there is none or it is empty.
std::optional<std::string> domainOf(const std::string& lowercasedSender)
{
    // The last "@" counts because a quoted local part may hold one too: for "a@b"@shop.example the
    // domain is shop.example.
    const std::size_t at = lowercasedSender.rfind('@');
    // With a trailing "@", substr would give an empty domain, and allowing it would store a bare
    // "@" as an entry.
    if (at == std::string::npos || at + 1 == lowercasedSender.size()) {
        return std::nullopt;
    }
    return lowercasedSender.substr(at + 1);
}

}  // namespace

std::optional<Bytes> MailStore::attachmentData(const Attachment& attachment) const
{
    // A key that is not well-formed names no file: treated like a missing one, so the caller
    // fetches the bytes again.
    if (!attachment.blob || !blobs_.contains(*attachment.blob)) {
        return std::nullopt;
    }
    return blobs_.get(*attachment.blob);
}

// The blob is stored before the row is touched, so the row gets its key only once put has
// returned. The size can only grow: a row that says 5000 keeps 5000 when 4800 bytes arrive, and
// becomes 5200 when 5200 do. An id without a row changes nothing.
void MailStore::saveAttachmentData(std::int64_t attachmentId, const Bytes& data) const
{
    const std::string key = blobs_.put(data);
    database_->writer().write([&](Connection& db) {
        db.execute("UPDATE attachment SET blob = ?, size = MAX(size, ?) WHERE id = ?", key,
            static_cast<std::int64_t>(data.size()), attachmentId);
    });
}

// Nothing means that no HTML can be read here, either because the message has no key or because
// the blob is gone.
std::optional<std::string> MailStore::htmlBody(const Message& message) const
{
    if (!message.htmlBlob || !blobs_.contains(*message.htmlBlob)) {
        return std::nullopt;
    }
    const Bytes bytes = blobs_.get(*message.htmlBlob);
    return Unicode::utf8(Unicode::scalars(asStringView(bytes)));
}

std::vector<Attachment> MailStore::attachments(std::int64_t messageId) const
{
    return database_->reader().read([&](Connection& db) { return attachments(db, messageId); });
}

std::optional<Attachment> MailStore::attachment(std::int64_t id) const
{
    return database_->reader().read([&](Connection& db) { return fetchByKey<Attachment>(db, id); });
}

// Looks for the id both bare and in angle brackets, so "Logo1" matches rows holding "Logo1" or
// "<logo1>". NOCASE ignores case for ASCII letters only.
std::optional<Attachment> MailStore::attachment(std::int64_t messageId, const std::string& contentId) const
{
    const std::optional<std::string> bare = bareContentId(contentId);
    if (!bare) {
        return std::nullopt;
    }
    // Rows are stored with the bare id; the bracketed form still finds parts an engine stored as
    // its client gave them.
    return database_->reader().read([&](Connection& db) {
        return fetchOne<Attachment>(db,
            "SELECT * FROM attachment WHERE message_id = ? "
            "AND (content_id = ? COLLATE NOCASE OR content_id = ? COLLATE NOCASE)",
            messageId, *bare, "<" + *bare + ">");
    });
}

bool MailStore::isRemoteContentAllowed(const std::string& sender) const
{
    // Full Unicode lower case, so "ÅSA@Exempel.se" and "åsa@exempel.se" meet in one entry.
    const std::string address = Unicode::lowercasedRepairing(sender);
    const std::optional<std::string> domain = domainOf(address);
    const std::string domainEntry = domain ? "@" + *domain : address;
    return database_->reader().read([&](Connection& db) {
        Statement statement
            = db.prepare("SELECT EXISTS (SELECT 1 FROM remote_content_allow WHERE sender_or_domain IN (?, ?))");
        statement.bindAll(address, domainEntry);
        return statement.step() && statement.columnInt64(0) != 0;
    });
}

void MailStore::allowRemoteContent(const std::string& sender, RemoteContentScope scope) const
{
    std::string entry = Unicode::lowercasedRepairing(sender);
    if (scope == RemoteContentScope::domain) {
        const std::optional<std::string> domain = domainOf(entry);
        // A domain allowance without a domain is dropped silently, rather than being stored as an
        // allowance for the address.
        if (!domain) {
            return;
        }
        entry = "@" + *domain;
    }
    const auto now = clock_->now();
    database_->writer().write([&](Connection& db) {
        // An entry that conflicts with an existing one is ignored, so the existing row keeps its
        // first created_at.
        db.execute("INSERT OR IGNORE INTO remote_content_allow (sender_or_domain, created_at) VALUES (?, ?)", entry,
            StoredForms::formatDate(now));
    });
}

// Removes the domain entry along with the address entry, since either would still let the sender
// through. Revoking one address therefore also ends the allowance for other senders of that domain
// that have no entry of their own.
void MailStore::revokeRemoteContent(const std::string& sender) const
{
    const std::string text = Unicode::lowercasedRepairing(sender);
    const std::optional<std::string> domain = domainOf(text);
    database_->writer().write([&](Connection& db) {
        if (domain) {
            db.execute("DELETE FROM remote_content_allow WHERE sender_or_domain IN (?, ?)", text, "@" + *domain);
        } else {
            db.execute("DELETE FROM remote_content_allow WHERE sender_or_domain = ?", text);
        }
    });
}

std::vector<std::string> MailStore::remoteContentAllowList() const
{
    return database_->reader().read([&](Connection& db) {
        Statement statement = db.prepare("SELECT sender_or_domain FROM remote_content_allow ORDER BY sender_or_domain");
        std::vector<std::string> entries;
        while (statement.step()) {
            entries.push_back(statement.columnText(0));
        }
        return entries;
    });
}

// Saving again for the same message replaces the tracker count but keeps the larger remote count:
// stored 3 and 10, then saved with 5 and 4, gives 5 and 10.
void MailStore::savePrivacyStat(std::int64_t messageId, std::int64_t trackersBlocked, std::int64_t remoteBlocked) const
{
    database_->writer().write([&](Connection& db) {
        db.execute("INSERT INTO privacy_stat (message_id, trackers_blocked, remote_blocked) VALUES (?, ?, ?) "
                   "ON CONFLICT (message_id) DO UPDATE SET trackers_blocked = excluded.trackers_blocked, "
                   "remote_blocked = MAX(remote_blocked, excluded.remote_blocked)",
            messageId, trackersBlocked, remoteBlocked);
    });
}

std::int64_t MailStore::trackersBlockedTotal() const
{
    return database_->reader().read([&](Connection& db) -> std::int64_t {
        // SUM over no rows is NULL, which COALESCE turns into 0.
        Statement statement = db.prepare("SELECT COALESCE(SUM(trackers_blocked), 0) FROM privacy_stat");
        return statement.step() ? statement.columnInt64(0) : 0;
    });
}

}  // namespace corvane
