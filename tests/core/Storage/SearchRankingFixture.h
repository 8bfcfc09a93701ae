#pragma once

#include "Coding/StoredForms.h"
#include "Storage/AppDatabase.h"
#include "Storage/SearchIndex.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace corvane::testing {

using namespace std::chrono;
using Ids = std::vector<std::int64_t>;

inline const system_clock::time_point now = sys_days{2026y / 12 / 1} + hours(9);

inline double julianDay(system_clock::time_point time)
{
    return duration<double, std::ratio<86400>>(time.time_since_epoch()).count() + 2440587.5;
}

// The ranking in one statement, as SQL states it, with equal ranks newest first and then by id.
inline Ids rankedInOneStatement(Connection& db, const std::string& expression, const std::string& conditions,
    const std::vector<DatabaseValue>& arguments, std::int64_t limit)
{
    Statement statement
        = db.prepare("SELECT message_fts.rowid FROM message_fts JOIN message m ON m.id = message_fts.rowid "
                     "WHERE message_fts MATCH ?"
            + conditions
            + " ORDER BY bm25(message_fts, 5.0, 3.0, 2.0, 1.0, 2.0) + 0.3 * ln(1 + max(0, ? - julianday(m.date))), "
              "julianday(m.date) DESC, m.id DESC LIMIT ?");
    int index = 0;
    statement.bind(++index, expression);
    for (const DatabaseValue& argument : arguments) {
        bindValue(statement, ++index, argument);
    }
    statement.bind(++index, julianDay(now));
    statement.bind(++index, limit);
    Ids ids;
    while (statement.step()) {
        ids.push_back(statement.columnInt64(0));
    }
    return ids;
}

class SearchRankingTest : public ::testing::Test {
protected:
    template <class Body>
    auto write(Body&& body)
    {
        return database->writer().write(std::forward<Body>(body));
    }

    enum class Dates { mixed, inArrivalOrder };

    // Generated mail: few words, so that many entries score alike, dated mostly over the three
    // years before now with runs of equal dates, and some in the future, in other forms or
    // unreadable; in two mailboxes, a tenth with attachments. In arrival order, each message is
    // dated an hour after the one before, or shares its date, all in the stored form.
    void generate(int count, Dates dates = Dates::mixed)
    {
        const std::vector<std::string> words{"alpha", "alphabet", "beta", "gamma", "meeting", "meetings", "or", "not",
            "a", "b", "o'brien", "obrien", "review", "pr", "prize"};
        const std::vector<std::string> people{"Anna Berg anna@example.com", "Bo O'Brien bo.obrien@example.org",
            "Carl Dahl carl_d@example.net", "Dana 100%done@example.com"};
        const std::vector<std::string> oddDates{"2026-12-24 10:00:00.000", "2031-01-01 00:00:00.000",
            "2026-05-01T08:00:00Z", "2026-02-30 10:00:00.000", "2026-11-30 24:00:00", "2461000.5", "+2461000.5",
            " 2026-11-01", "soon", ""};
        std::mt19937 random(7);
        const auto pick = [&](std::size_t below) { return static_cast<std::size_t>(random() % below); };
        const auto text = [&](std::size_t most) {
            std::string result;
            // The searched words are one in ten, the rest filler, so that they are not in every entry.
            for (std::size_t index = pick(most + 1); index > 0; --index) {
                result += (pick(10) == 0 ? words[pick(words.size())] : "w" + std::to_string(pick(500))) + " ";
            }
            return result;
        };
        std::string date = StoredForms::formatDate(now - hours(1));
        write([&](Connection& db) {
            db.execute("INSERT INTO account (kind, email, color, created_at) "
                       "VALUES ('imap', 'me@example.com', '#336699', '2024-01-01 00:00:00.000')");
            for (const char* name : {"INBOX", "Archive"}) {
                db.execute(
                    "INSERT INTO mailbox (account_id, remote_id, name, path) VALUES (1, ?, ?, ?)", name, name, name);
            }
            for (int index = 0; index < count; ++index) {
                if (dates == Dates::inArrivalOrder) {
                    if (pick(4) != 0) {
                        date = StoredForms::formatDate(now - hours(count - index));
                    }
                } else if (pick(100) < 2) {
                    date = oddDates[pick(oddDates.size())];
                } else if (pick(4) != 0) {
                    // Most messages a little older than the one before; the rest share its date.
                    date = StoredForms::formatDate(now - minutes(static_cast<int>(pick(1'576'800))));
                }
                const std::string from = people[pick(people.size())];
                const std::string to = people[pick(people.size())];
                db.execute("INSERT INTO message (account_id, remote_id, date, from_addr, to_json, has_attachments) "
                           "VALUES (1, ?, ?, ?, ?, ?)",
                    "remote-" + std::to_string(index), date, from.substr(from.rfind(' ') + 1),
                    "[{\"address\":\"" + to.substr(to.rfind(' ') + 1) + "\"}]", pick(10) == 0);
                const std::int64_t id = db.lastInsertRowId();
                db.execute("INSERT INTO message_mailbox (message_id, mailbox_id) VALUES (?, ?)", id, 1 + pick(2));
                // Most words in long bodies, weak matches; one message in forty a strong one, its
                // words in a short subject alone, and those that are old must still be found.
                const std::size_t kind = pick(40);
                SearchIndex::index(db, id,
                    kind == 0       ? SearchDocument(text(2), from, to, "", "")
                        : kind < 10 ? SearchDocument(text(3), from, to, text(8), "")
                                    : SearchDocument("", from, to, text(30), ""),
                    now);
            }
        });
    }

    std::shared_ptr<AppDatabase> database = AppDatabase::inMemory();
};

}  // namespace corvane::testing
