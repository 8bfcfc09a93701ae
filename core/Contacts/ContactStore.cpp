/*
 * Answers two questions about correspondents, whom to suggest for a typed prefix and what the
 * stored mail tells of one address, with SQL run through the database's reader. Both methods
 * normalise their input first, then bind it to the fixed queries below and copy the rows into
 * plain structs. Values are bound and read by position, so a change to a query's placeholders or
 * SELECT list must be matched in the method that uses it.
 */
#include "Contacts/ContactStore.h"

#include "Database/ColumnCoding.h"
#include "Database/Connection.h"
#include "Database/DatabaseValue.h"
#include "Database/Statement.h"
#include "Platform/Unicode.h"

namespace corvane {

namespace {

using TimePoint = std::chrono::system_clock::time_point;

// Gives a view into the caller's text, not a copy. Both positions found are inclusive, hence the +
// 1: for " ab " they are 1 and 2, so the length is 2.
std::string_view trimmedBlanks(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The text matched literally by LIKE ... ESCAPE '\'.
std::string likeLiteral(std::string_view text)
{
    std::string result;
    result.reserve(text.size());
    // The backslash is escaped along with the wildcards because it is the ESCAPE character itself.
    // "a_b" becomes "a\_b", which no longer matches "axb".
    for (const char c : text) {
        if (c == '\\' || c == '%' || c == '_') {
            result += '\\';
        }
        result += c;
    }
    return result;
}

// The date is optional because min and max give NULL when there is no value to compare.
std::optional<TimePoint> optionalDate(const Statement& statement, int column, std::string_view name)
{
    return decodeColumnValue<std::optional<TimePoint>>(columnValue(statement, column), name);
}

// An empty stored colour counts as missing, just like NULL.
std::string color(const std::optional<std::string>& stored)
{
    return stored && !stored->empty() ? *stored : "indigo";
}

// Usage rows are kept per account, so grouping by address sums them into one suggestion. The name
// comes from a subquery over all accounts' rows for the address, so an account without a name can
// still show one known to another. In the ranking, 2 sent and 1 received score 7 and come before 6
// received.
constexpr const char* suggestionsQuery = R"sql(
SELECT lower(c.email) AS email,
       coalesce((SELECT c2.name FROM address_usage c2 WHERE c2.email = c.email AND c2.name != ''
                 ORDER BY c2.last_date DESC LIMIT 1), '') AS name,
       sum(c.sent_count) AS sent, sum(c.received_count) AS received, max(c.last_date) AS last
FROM address_usage c
JOIN account a ON a.id = c.account_id
WHERE (c.email LIKE ? ESCAPE '\' OR cv_lower(c.name) LIKE ? ESCAPE '\' OR cv_lower(c.name) LIKE ? ESCAPE '\')
  AND c.email NOT IN (SELECT email FROM account) AND c.email NOT IN (SELECT email FROM identity)
GROUP BY lower(c.email)
ORDER BY sent * 3 + received DESC, last DESC
LIMIT ?
)sql";

// DISTINCT keeps a message from counting twice when the address stands in several of its rows. The
// usage counts are subqueries rather than a join, so an account without a usage row stays in the
// result with 0.
constexpr const char* perAccountQuery = R"sql(
SELECT a.id, a.email, a.color, count(DISTINCT ma.message_id) AS n,
       coalesce((SELECT sent_count FROM address_usage c WHERE c.account_id = a.id AND c.email = ?), 0) AS sent,
       coalesce((SELECT received_count FROM address_usage c WHERE c.account_id = a.id AND c.email = ?), 0) AS received
FROM message_address ma JOIN account a ON a.id = ma.account_id
WHERE ma.email = ?
GROUP BY a.id
ORDER BY n DESC
)sql";

// Selecting messages by id with IN counts each once, however many rows link it to the address.
constexpr const char* totalsQuery = R"sql(
SELECT count(*) AS n, min(m.date) AS first, max(m.date) AS last,
       (SELECT count(*) FROM attachment at WHERE at.message_id IN (SELECT message_id FROM message_address WHERE email = ?)
          AND (at.is_inline = 0 OR at.content_id IS NULL)) AS files
FROM message m WHERE m.id IN (SELECT message_id FROM message_address WHERE email = ?)
)sql";

constexpr const char* nameQuery = R"sql(
SELECT name FROM message_address ma JOIN message m ON m.id = ma.message_id
WHERE ma.email = ? AND ma.name != '' ORDER BY m.date DESC LIMIT 1
)sql";

}  // namespace

ContactStore::ContactStore(MailStore store)
    : store_(std::move(store))
{
}

std::vector<ContactSuggestion> ContactStore::contactSuggestions(std::string_view prefix, std::int64_t limit) const
{
    const std::string typed = Unicode::lowercasedRepairing(trimmedBlanks(prefix));
    // Without this test an empty prefix would become the pattern "%" and match every
    // correspondent.
    if (typed.empty()) {
        return {};
    }
    const std::string pattern = likeLiteral(typed);
    return store_.database()->reader().read([&](Connection& db) {
        Statement statement = db.prepare(suggestionsQuery);
        // In placeholder order: address, start of the name, start of a later word. Typing "jo"
        // binds "jo%", "jo%" and "% jo%".
        statement.bindAll(pattern + "%", pattern + "%", "% " + pattern + "%", limit);
        std::vector<ContactSuggestion> suggestions;
        while (statement.step()) {
            suggestions.push_back(ContactSuggestion{
                .email = statement.columnText(0),
                .name = statement.columnText(1),
                .sentCount = statement.columnInt64(2),
                .receivedCount = statement.columnInt64(3),
                .lastDate = optionalDate(statement, 4, "last"),
                .source = ContactSuggestion::Source::mail,
            });
        }
        return suggestions;
    });
}

std::optional<ContactDetails> ContactStore::contactDetails(std::string_view email) const
{
    // The queries compare this key with plain equality, so blanks and letter case have to be
    // settled here.
    const std::string key = Unicode::lowercasedRepairing(trimmedBlanks(email));
    return store_.database()->reader().read([&](Connection& db) -> std::optional<ContactDetails> {
        ContactDetails details;
        details.email = key;
        Statement accounts = db.prepare(perAccountQuery);
        accounts.bindAll(key, key, key);
        while (accounts.step()) {
            details.accounts.push_back(ContactDetails::PerAccount{
                .accountId = accounts.columnInt64(0),
                .accountEmail = accounts.columnText(1),
                .color = color(accounts.optionalText(2)),
                .messageCount = accounts.columnInt64(3),
                .sentCount = accounts.columnInt64(4),
                .receivedCount = accounts.columnInt64(5),
            });
        }
        // This query runs first because its rows decide whether the address is known at all. The
        // totals query could not tell, as an aggregate without GROUP BY returns a row even when
        // nothing matches.
        if (details.accounts.empty()) {
            return std::nullopt;
        }
        Statement totals = db.prepare(totalsQuery);
        totals.bindAll(key, key);
        if (totals.step()) {
            details.messageCount = totals.columnInt64(0);
            details.firstDate = optionalDate(totals, 1, "first");
            details.lastDate = optionalDate(totals, 2, "last");
            details.attachmentCount = totals.columnInt64(3);
        }
        Statement name = db.prepare(nameQuery);
        name.bindAll(key);
        if (name.step()) {
            details.name = name.columnText(0);
        }
        return details;
    });
}

}  // namespace corvane
