/*
 * Reads and writes one signature text per account while the table may hold several rows for it.
 * The single read, the bulk read and the write all settle on the row with the lowest id, and they
 * must keep agreeing on that, or a saved text would not be the one shown.
 */
#include "Compose/SignatureStore.h"

#include "Coding/StoredForms.h"
#include "Database/Connection.h"
#include "Database/Statement.h"

namespace corvane {

namespace {

std::string withLineFeeds(const std::string& text)
{
    std::string result;
    result.reserve(text.size());
    for (std::size_t at = 0; at < text.size(); ++at) {
        // Only a carriage return directly before a line feed is dropped: "a\r\nb" becomes "a\nb",
        // while "\r\r\n" keeps its first one and becomes "\r\n".
        if (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n') {
            continue;
        }
        result += text[at];
    }
    return result;
}

}  // namespace

SignatureStore::SignatureStore(MailStore store)
    : store_(std::move(store))
{
}

std::string SignatureStore::signature(std::int64_t accountId) const
{
    return store_.database()->reader().read([&](Connection& db) {
        Statement statement = db.prepare("SELECT body FROM signature WHERE account_id = ? ORDER BY id LIMIT 1");
        statement.bindAll(accountId);
        return statement.step() ? statement.columnText(0) : std::string();
    });
}

std::map<std::int64_t, std::string> SignatureStore::signatures() const
{
    return store_.database()->reader().read([](Connection& db) {
        // Newest first, so each account ends with the text of its oldest row.
        Statement statement
            = db.prepare("SELECT account_id, body FROM signature WHERE account_id IS NOT NULL ORDER BY id DESC");
        std::map<std::int64_t, std::string> texts;
        while (statement.step()) {
            // Later rows overwrite earlier ones, so with ids 7 and 3 for one account the text of
            // row 3 is left.
            texts[statement.columnInt64(0)] = statement.columnText(1);
        }
        return texts;
    });
}

void SignatureStore::setSignature(const std::string& text, std::int64_t accountId) const
{
    const std::string body = withLineFeeds(text);
    store_.database()->writer().write([&](Connection& db) {
        // Looked up inside the write, so two saves for an account without a row cannot both decide
        // to insert.
        Statement existing = db.prepare("SELECT id FROM signature WHERE account_id = ? ORDER BY id LIMIT 1");
        existing.bindAll(accountId);
        if (existing.step()) {
            db.execute("UPDATE signature SET body = ? WHERE id = ?", body, existing.columnInt64(0));
        } else {
            db.execute("INSERT INTO signature (account_id, name, body, created_at) VALUES (?, 'default', ?, ?)",
                accountId, body, StoredForms::formatDate(store_.clock().now()));
        }
    });
}

}  // namespace corvane
