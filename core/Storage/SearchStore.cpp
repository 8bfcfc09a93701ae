#include "Storage/SearchStore.h"

#include "Coding/StoredForms.h"
#include "Database/Connection.h"
#include "Database/ReadsAhead.h"
#include "Storage/MessageListStore.h"
#include "Storage/SearchRanking.h"
#include "Storage/SearchReadAhead.h"

#include <algorithm>

namespace corvane {

namespace {

// "%value%" for LIKE with the backslash as escape character, so that % and _ match only themselves.
std::string containsPattern(std::string_view value)
{
    std::string pattern = "%";
    for (const char c : value) {
        if (c == '\\') {
            pattern += "\\\\";
        } else if (c == '%' || c == '_') {
            pattern += '\\';
            pattern += c;
        } else {
            pattern += c;
        }
    }
    pattern += '%';
    return pattern;
}

}  // namespace

std::vector<MessageSummary> SearchStore::search(
    Connection& db, std::string_view text, std::int64_t limit, TimePoint now)
{
    return search(db, SearchQuery::parse(text), SearchScope::allAccounts(), limit, now);
}

std::vector<MessageSummary> SearchStore::search(Connection& db, const SearchQuery& query, const SearchScope& scope,
    std::int64_t limit, TimePoint now, DatabasePool* readers)
{
    if (query.isEmpty() || limit < 1) {
        return {};
    }

    std::string conditions;
    std::vector<DatabaseValue> arguments;
    if (query.hasAttachment) {
        conditions += " AND m.has_attachments = 1";
    }
    if (query.before) {
        conditions += " AND m.date < ?";
        arguments.emplace_back(StoredForms::formatDate(*query.before));
    }
    if (query.after) {
        conditions += " AND m.date >= ?";
        arguments.emplace_back(StoredForms::formatDate(*query.after));
    }
    // The index matches words; an address also narrows by its exact text.
    for (const std::string& value : query.from) {
        if (value.find('@') != std::string::npos) {
            conditions += " AND m.from_addr LIKE ? ESCAPE '\\'";
            arguments.emplace_back(containsPattern(value));
        }
    }
    for (const std::string& value : query.to) {
        if (value.find('@') != std::string::npos) {
            conditions += " AND (m.to_json LIKE ? ESCAPE '\\' OR m.cc_json LIKE ? ESCAPE '\\')";
            arguments.emplace_back(containsPattern(value));
            arguments.emplace_back(containsPattern(value));
        }
    }
    if (scope.mailboxId) {
        // One seek per message: the ranking checks its matches one by one, and an IN (SELECT …)
        // would list the whole mailbox again for each.
        conditions += " AND EXISTS (SELECT 1 FROM message_mailbox WHERE message_id = m.id AND mailbox_id = ?)";
        arguments.emplace_back(*scope.mailboxId);
    }

    // A quarter more than wanted, since copies of one message are left out afterwards.
    const std::int64_t candidates = limit + limit / 4;
    const bool usesIndex = !query.words.empty() || !query.from.empty() || !query.to.empty() || !query.subject.empty();
    if (usesIndex) {
        const auto expression = query.ftsExpression();
        if (!expression) {
            return {};
        }
        // The ranking's order is total, so its first `limit` ids begin any longer ranking: they
        // give the page unless copies among them leave it short, and only then is the margin
        // ranked, which costs more.
        ReadsAhead ahead(readers);
        std::vector<std::int64_t> ids
            = SearchIndex::rankedMatches(db, *expression, conditions, arguments, limit, now, &ahead, readers);
        SearchIndex::readMessageRowsAhead(ahead, ids);
        std::vector<MessageSummary> page = MessageListStore::summaries(db, ids, limit);
        if (static_cast<std::int64_t>(page.size()) < limit && static_cast<std::int64_t>(ids.size()) == limit
            && candidates > limit) {
            ids = SearchIndex::rankedMatches(db, *expression, conditions, arguments, candidates, now);
            page = MessageListStore::summaries(db, ids, limit);
        }
        return page;
    }
    std::vector<std::int64_t> ids;
    Statement statement
        = db.prepare("SELECT m.id FROM message m WHERE 1" + conditions + " ORDER BY m.date DESC LIMIT ?");
    int index = 0;
    for (const DatabaseValue& argument : arguments) {
        bindValue(statement, ++index, argument);
    }
    statement.bind(++index, candidates);
    while (statement.step()) {
        ids.push_back(statement.columnInt64(0));
    }
    return MessageListStore::summaries(db, ids, limit);
}

}  // namespace corvane
