/*
 * Stores which attachments a message has and answers queries about them. markHasAttachments flags
 * messages known only by their headers, messagesNeedingAttachmentInfo finds flagged messages
 * without attachment rows, and saveAttachmentInfo adds the rows and corrects the flag, which takes
 * the message off that list. The library, the sender list and visibleAttachments read the rows
 * back through one shared visibility condition. Writes go through the pool's writer, while the
 * static queries run on whatever connection the caller passes.
 */
#include "Storage/AttachmentStore.h"

#include "Attachments/AttachmentKind.h"
#include "Database/Connection.h"
#include "MIME/MIME.h"
#include "Platform/Unicode.h"
#include "Storage/Records.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <string_view>
#include <utility>

namespace corvane {

namespace {

// SQLite limits the parameters of one statement, so long id lists are split: 1200 ids run as 500,
// 500 and 200.
constexpr std::size_t chunkSize = 500;
// Each word adds two LIKE tests to the library query, so this caps them at 16 however long the
// search text is.
constexpr std::size_t maximumSearchTerms = 8;
// An inline part without a content id cannot be referred to by the body, so it is listed like an
// ordinary attachment. Queries using this must name the attachment table `a`, and isVisible has to
// keep the same rule for parts not yet stored.
constexpr std::string_view visiblePredicate = "(a.is_inline = 0 OR a.content_id IS NULL)";

// A count of 3 gives "?, ?, ?". A count of 0 gives an empty text; callers return early on an empty
// list and never ask for it.
std::string placeholders(std::size_t count)
{
    std::string text;
    for (std::size_t index = 0; index < count; ++index) {
        text += index == 0 ? "?" : ", ?";
    }
    return text;
}

bool isBlank(char character)
{
    return character == ' ' || character == '\t' || character == '\r' || character == '\n';
}

// The result points into the caller's text and is valid only as long as that text is.
std::string_view trimmedBlanks(std::string_view text)
{
    while (!text.empty() && isBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// Names are stored decoded; engines may pass them on with RFC 2047 words still in them.
std::string decodedFilename(const std::string& filename)
{
    // Every encoded word begins with "=?", so a name without it needs no decoding.
    if (filename.find("=?") == std::string::npos) {
        return filename;
    }
    return MIME::decodeEncodedWords(filename);
}

// The lower-cased words of the search text, at most maximumSearchTerms of them.
std::vector<std::string> searchTerms(std::string_view text)
{
    std::vector<std::string> terms;
    std::u32string current;
    // Clears the word even when the limit has been reached, or the dropped words would run
    // together in `current`. Runs of blanks produce no empty terms.
    const auto flush = [&] {
        if (!current.empty() && terms.size() < maximumSearchTerms) {
            terms.push_back(Unicode::utf8(current));
        }
        current.clear();
    };
    for (const char32_t scalar : Unicode::scalars(Unicode::lowercasedRepairing(text))) {
        if (Unicode::isWhitespaceOrNewline(scalar)) {
            flush();
        } else {
            current.push_back(scalar);
        }
    }
    // The last word usually has no blank after it and would be lost without this.
    flush();
    return terms;
}

// LIKE wildcards and the escape character itself match only themselves under ESCAPE '\'.
std::string escapedForLike(std::string_view term)
{
    // For example, 50%_a becomes 50\%\_a, which finds that literal text only.
    std::string escaped;
    escaped.reserve(term.size());
    for (const char character : term) {
        if (character == '\\' || character == '%' || character == '_') {
            escaped += '\\';
        }
        escaped += character;
    }
    return escaped;
}

// The C++ form of visiblePredicate. It tests the cleaned content id because that is what gets
// stored: an inline part whose id is only "<>" counts as having none and is visible.
bool isVisible(const GmailMapping::AttachmentInfo& part)
{
    return !part.isInline || !AttachmentStore::bareContentId(part.contentId);
}

// Decodes the row the statement stands on. `columns` must come from matchColumns on the same
// statement, which lets a loop match the column names once instead of for every row.
template <class Record>
Record decodeCurrentRow(const Statement& statement, const std::vector<int>& columns)
{
    return detail::decodeRow<Record>(
        statement, detail::layoutOf<Record>(), columns, std::make_index_sequence<detail::fieldCount<Record>>{});
}

// Throws for a missing column rather than returning a marker, so a query that no longer matches
// its reader fails before any row is read. The search is linear, so callers look positions up
// once, outside the row loop.
int columnIndex(const Statement& statement, std::string_view name)
{
    for (int column = 0; column < statement.columnCount(); ++column) {
        if (statement.columnName(column) == name) {
            return column;
        }
    }
    throw RecordDecodingError(RecordDecodingError::Reason::missingColumn, std::string(name));
}

}  // namespace

AttachmentStore::AttachmentStore(MailStore store)
    : store_(std::move(store))
{
}

// Reduces an id to one stored form: " <img1@host> " becomes "img1@host". Only a matching outer
// pair of brackets is removed, and an id with nothing left, such as "<>", counts as absent.
std::optional<std::string> AttachmentStore::bareContentId(const std::optional<std::string>& contentId)
{
    if (!contentId) {
        return std::nullopt;
    }
    std::string_view bare = trimmedBlanks(*contentId);
    if (bare.size() >= 2 && bare.front() == '<' && bare.back() == '>') {
        bare = trimmedBlanks(bare.substr(1, bare.size() - 2));
    }
    if (bare.empty()) {
        return std::nullopt;
    }
    return std::string(bare);
}

void AttachmentStore::markHasAttachments(std::int64_t accountId, const std::vector<std::string>& remoteIds) const
{
    if (remoteIds.empty()) {
        return;
    }
    // All chunks run inside one write, so a long list does not become several separate writes.
    store_.database()->writer().write([&](Connection& db) {
        for (std::size_t start = 0; start < remoteIds.size(); start += chunkSize) {
            const std::size_t count = std::min(chunkSize, remoteIds.size() - start);
            // A fetched body decides the flag from its parts; only header-only rows take the server's word.
            Statement statement = db.prepare("UPDATE message SET has_attachments = 1 WHERE account_id = ? "
                                             "AND has_attachments = 0 AND body_state = 'none' AND remote_id IN ("
                + placeholders(count) + ")");
            // Parameters count from 1 and the account takes the first, so the id at index 0 of the
            // chunk goes to parameter 2.
            statement.bind(1, accountId);
            for (std::size_t index = 0; index < count; ++index) {
                statement.bind(static_cast<int>(index + 2), remoteIds[start + index]);
            }
            statement.run();
        }
    });
}

std::vector<Message> AttachmentStore::messagesNeedingAttachmentInfo(
    std::int64_t accountId, std::int64_t limit, const std::set<std::int64_t>& excluding) const
{
    // The excluded ids are integers of our own, written as numbers so any number of them fits.
    std::string exclusion;
    if (!excluding.empty()) {
        exclusion = " AND m.id NOT IN (";
        bool first = true;
        for (const std::int64_t id : excluding) {
            exclusion += first ? "" : ",";
            exclusion += std::to_string(id);
            first = false;
        }
        exclusion += ")";
    }
    // A message leaves this list as soon as it has one attachment row, visible or not, or its flag
    // is cleared. The newest messages come first, so a small limit serves them before older ones.
    return store_.database()->reader().read([&](Connection& db) {
        return fetchAll<Message>(db,
            "SELECT m.* FROM message m WHERE m.account_id = ? AND m.has_attachments = 1 "
            "AND NOT EXISTS (SELECT 1 FROM attachment a WHERE a.message_id = m.id)"
                + exclusion + " ORDER BY m.date DESC LIMIT ?",
            accountId, limit);
    });
}

// Only adds: a part already stored under the same message and part id is left untouched, so
// calling this again keeps the existing rows. A part id given twice is stored once, because the
// second lookup finds the row just inserted.
void AttachmentStore::saveAttachmentInfo(
    std::int64_t messageId, const std::vector<GmailMapping::AttachmentInfo>& attachments) const
{
    store_.database()->writer().write([&](Connection& db) {
        std::optional<Message> message = fetchByKey<Message>(db, messageId);
        // Without its message there is nothing to attach the rows to, so an unknown id writes
        // nothing and is no error.
        if (!message) {
            return;
        }
        Statement exists = db.prepare("SELECT EXISTS (SELECT 1 FROM attachment WHERE message_id = ? AND part_id = ?)");
        for (const GmailMapping::AttachmentInfo& part : attachments) {
            exists.reset();
            exists.bindAll(messageId, part.partId);
            exists.step();
            const bool stored = exists.columnInt64(0) != 0;
            // Ends the lookup before the insert below changes the table it read. The reset at the
            // top of the loop is what allows new values to be bound.
            exists.reset();
            if (stored) {
                continue;
            }
            // Only the description is stored: the blob stays empty even if the part carries its
            // data, so the library shows the row as not downloaded. New rows start out
            // quarantined.
            Attachment attachment{.id = std::nullopt,
                .messageId = messageId,
                .partId = part.partId,
                .filename = decodedFilename(part.filename),
                .mimeType = part.mimeType,
                .size = part.size,
                .contentId = bareContentId(part.contentId),
                .isInline = part.isInline,
                .blob = std::nullopt,
                .quarantined = true};
            insert(db, attachment);
            // Relies on insert having filled in the id. The kind is worked out from the decoded
            // name, as an encoded one could hide the file extension.
            db.execute("UPDATE attachment SET kind = ? WHERE id = ?",
                toString(AttachmentKinds::of(attachment.filename, attachment.mimeType)), *attachment.id);
        }
        // Decided by the given parts alone, not by rows stored earlier. An empty list, or one with
        // only inline images the body can refer to, clears the flag; an unchanged flag causes no
        // write.
        const bool hasAttachments = std::any_of(attachments.begin(), attachments.end(), isVisible);
        if (message->hasAttachments != hasAttachments) {
            message->hasAttachments = hasAttachments;
            update(db, *message);
        }
    });
}

// Builds the query from the filters that are set. Placeholders are bound by position, so each
// condition and its arguments must be appended together and in the same order; the visibility
// condition has no argument, and the limit comes last to match the end of the SQL. Every search
// word must match, but each may do so in a different column.
std::vector<AttachmentItem> AttachmentStore::attachmentLibrary(Connection& db, const AttachmentQuery& query)
{
    std::vector<std::string> conditions{std::string(visiblePredicate)};
    std::vector<DatabaseValue> arguments;
    for (const std::string& term : searchTerms(query.text)) {
        const std::string pattern = "%" + escapedForLike(term) + "%";
        // The joined name, subject and sender name are stored lowered; the address is matched by LIKE alone.
        conditions.emplace_back("(a.search_text LIKE ? ESCAPE '\\' OR a.sender_addr LIKE ? ESCAPE '\\')");
        // Inserted twice, once for each of the two placeholders in the condition above.
        arguments.insert(arguments.end(), 2, pattern);
    }
    if (query.kind) {
        conditions.emplace_back("a.kind = ?");
        arguments.emplace_back(std::string(toString(*query.kind)));
    }
    if (query.sender) {
        conditions.emplace_back("a.sender_addr = ? COLLATE NOCASE");
        arguments.emplace_back(*query.sender);
    }
    if (query.since) {
        conditions.emplace_back("a.message_date >= ?");
        // Encoded the way the column stores dates, so that the database compares like with like.
        arguments.push_back(encodeColumnValue(*query.since));
    }
    if (query.accountId) {
        conditions.emplace_back("a.account_id = ?");
        arguments.emplace_back(*query.accountId);
    }
    if (query.contact) {
        conditions.emplace_back("a.message_id IN (SELECT message_id FROM message_address WHERE email = ? COLLATE NOCASE)");
        arguments.emplace_back(*query.contact);
    }
    arguments.emplace_back(query.limit);

    std::string where;
    for (const std::string& condition : conditions) {
        where += where.empty() ? condition : " AND " + condition;
    }
    // The m_ aliases keep the joined columns apart from those of a.*, which has an account_id of
    // its own. Ordering by a.id after the date gives attachments of the same date a fixed order.
    Statement statement = db.prepare(
        "SELECT a.*, m.account_id AS m_account_id, ac.color AS m_color, m.from_name AS m_from_name, "
        "m.from_addr AS m_from_addr, m.subject AS m_subject, m.date AS m_date "
        "FROM attachment a JOIN message m ON m.id = a.message_id JOIN account ac ON ac.id = m.account_id WHERE "
        + where + " ORDER BY a.message_date DESC, a.id ASC LIMIT ?");
    for (std::size_t index = 0; index < arguments.size(); ++index) {
        bindValue(statement, static_cast<int>(index + 1), arguments[index]);
    }

    const std::vector<int> attachmentColumns = detail::layoutOf<Attachment>().matchColumns(statement);
    const int accountColumn = columnIndex(statement, "m_account_id");
    const int colorColumn = columnIndex(statement, "m_color");
    const int nameColumn = columnIndex(statement, "m_from_name");
    const int addressColumn = columnIndex(statement, "m_from_addr");
    const int subjectColumn = columnIndex(statement, "m_subject");
    const int dateColumn = columnIndex(statement, "m_date");
    const int kindColumn = columnIndex(statement, "kind");
    std::vector<AttachmentItem> items;
    while (statement.step()) {
        AttachmentItem item;
        item.attachment = decodeCurrentRow<Attachment>(statement, attachmentColumns);
        item.accountId = statement.columnInt64(accountColumn);
        item.accountColor = statement.optionalText(colorColumn).value_or("indigo");
        item.senderName = statement.optionalText(nameColumn);
        item.senderAddress = statement.columnText(addressColumn);
        item.subject = statement.columnText(subjectColumn);
        item.date
            = decodeColumnValue<std::chrono::system_clock::time_point>(columnValue(statement, dateColumn), "m_date");
        const std::optional<std::string> kind = statement.optionalText(kindColumn);
        // A row without a kind, or with one this build does not recognise, is shown as `other`
        // instead of failing the whole list.
        item.kind = kind ? AttachmentKinds::fromString(*kind).value_or(AttachmentKind::other) : AttachmentKind::other;
        item.isDownloaded = item.attachment.blob.has_value();
        items.push_back(std::move(item));
    }
    return items;
}

// Counts attachments, not messages, for each address. Ann@host and ann@host form one group,
// although SQLite's lower() folds ASCII letters only. MAX picks one name from the group and skips
// missing ones, so a name is absent only if no message in the group has one.
std::vector<AttachmentSender> AttachmentStore::attachmentSenders(Connection& db, std::int64_t limit)
{
    Statement statement
        = db.prepare("SELECT lower(m.from_addr) AS address, MAX(m.from_name) AS name, COUNT(*) AS count "
                     "FROM attachment a JOIN message m ON m.id = a.message_id "
                     "WHERE "
            + std::string(visiblePredicate)
            + " AND m.from_addr <> '' "
              "GROUP BY lower(m.from_addr) ORDER BY count DESC, address ASC LIMIT ?");
    statement.bind(1, limit);
    std::vector<AttachmentSender> senders;
    while (statement.step()) {
        senders.push_back(AttachmentSender{
            .address = statement.columnText(0), .name = statement.optionalText(1), .count = statement.columnInt64(2)});
    }
    return senders;
}

std::int64_t AttachmentStore::attachmentInfoPendingCount(Connection& db)
{
    Statement statement = db.prepare("SELECT COUNT(*) FROM attachment_pending");
    // COUNT(*) yields a row even when there is nothing to count, so these fallbacks to 0 are not
    // the usual path for an empty result.
    if (!statement.step()) {
        return 0;
    }
    return statement.optionalInt64(0).value_or(0);
}

std::vector<Attachment> AttachmentStore::visibleAttachments(const std::vector<std::int64_t>& messageIds) const
{
    if (messageIds.empty()) {
        return {};
    }
    return store_.database()->reader().read([&](Connection& db) {
        std::vector<Attachment> result;
        for (std::size_t start = 0; start < messageIds.size(); start += chunkSize) {
            const std::size_t count = std::min(chunkSize, messageIds.size() - start);
            Statement statement = db.prepare("SELECT a.* FROM attachment a JOIN message m ON m.id = a.message_id "
                                             "WHERE "
                + std::string(visiblePredicate) + " AND a.message_id IN (" + placeholders(count)
                + ") ORDER BY m.date, m.id, a.id");
            for (std::size_t index = 0; index < count; ++index) {
                statement.bind(static_cast<int>(index + 1), messageIds[start + index]);
            }
            // The greatest possible row count means no limit: every match in the chunk is read.
            std::vector<Attachment> rows
                = detail::readRows<Attachment>(statement, std::numeric_limits<std::size_t>::max());
            result.insert(result.end(), std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
        }
        return result;
    });
}

std::vector<Message> AttachmentStore::threadMessages(std::int64_t messageId) const
{
    return store_.database()->reader().read([&](Connection& db) -> std::vector<Message> {
        std::optional<Message> message = fetchByKey<Message>(db, messageId);
        if (!message) {
            return {};
        }
        // A message not yet placed in a thread is returned as a thread of one; an unknown id gives
        // an empty list.
        if (!message->threadId) {
            return {std::move(*message)};
        }
        return fetchAll<Message>(db, "SELECT * FROM message WHERE thread_id = ? ORDER BY date, id", *message->threadId);
    });
}

std::optional<std::int64_t> AttachmentStore::mailboxToReveal(std::int64_t messageId) const
{
    return store_.database()->reader().read([&](Connection& db) -> std::optional<std::int64_t> {
        // The comparison with 'inbox' yields 1 or 0, so sorting it in descending order puts the
        // inbox first whatever its position. A message in an archive at position 0 and the inbox
        // at position 5 gives the inbox; without an inbox the lowest position wins.
        Statement statement = db.prepare("SELECT mm.mailbox_id FROM message_mailbox mm JOIN mailbox mb ON mb.id = "
                                         "mm.mailbox_id\nWHERE mm.message_id = ? ORDER BY (mb.role = 'inbox') DESC, "
                                         "mb.sort_order LIMIT 1");
        statement.bind(1, messageId);
        // A message that is in no mailbox has nothing to reveal.
        if (!statement.step()) {
            return std::nullopt;
        }
        return statement.columnInt64(0);
    });
}

}  // namespace corvane
