#include "Storage/SearchBm25.h"

#include "Database/Connection.h"
#include "Database/DatabaseError.h"
#include "Storage/SearchEntryLength.h"
#include "Storage/SearchTermExpansion.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <new>
#include <numeric>
#include <utility>
#include <vector>

namespace corvane::SearchIndex {

namespace {

// bm25's constants, and the weights of the entry's columns.
constexpr double k1 = 1.2;
constexpr double b = 0.75;
constexpr double weights[entryColumns] = {5.0, 3.0, 2.0, 1.0, 2.0};

template <class Value>
std::vector<Value> valuesOf(const std::string& bytes)
{
    std::vector<Value> values(bytes.size() / sizeof(Value));
    std::memcpy(values.data(), bytes.data(), values.size() * sizeof(Value));
    return values;
}

template <class Value>
std::string bytesOf(const std::vector<Value>& values)
{
    return std::string(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(Value));
}

// The phrase of the searched expression that each phrase of the matched one stands for: the
// blob of 32-bit phrase numbers, or each phrase itself when the value is NULL.
std::vector<int> searchedPhrases(const Fts5ExtensionApi* api, Fts5Context* fts, sqlite3_value* value)
{
    std::vector<int> phrases(static_cast<std::size_t>(api->xPhraseCount(fts)));
    if (sqlite3_value_type(value) == SQLITE_BLOB
        && sqlite3_value_bytes(value) == static_cast<int>(phrases.size() * sizeof(int))) {
        std::memcpy(phrases.data(), sqlite3_value_blob(value), phrases.size() * sizeof(int));
    } else {
        for (std::size_t phrase = 0; phrase < phrases.size(); ++phrase) {
            phrases[phrase] = static_cast<int>(phrase);
        }
    }
    return phrases;
}

int countEntry(const Fts5ExtensionApi*, Fts5Context*, void* count)
{
    ++*static_cast<sqlite3_int64*>(count);
    return SQLITE_OK;
}

int collectEntry(const Fts5ExtensionApi* api, Fts5Context* fts, void* ids)
{
    static_cast<std::vector<sqlite3_int64>*>(ids)->push_back(api->xRowid(fts));
    return SQLITE_OK;
}

// cv_bm25_counts(message_fts, phrases): what bm25() counts before its first row, as a blob of
// 64-bit integers: the entries, their tokens, and the entries matching each searched phrase,
// which a spelled-out prefix matches through any of its terms.
void countsFunction(
    const Fts5ExtensionApi* api, Fts5Context* fts, sqlite3_context* context, int count, sqlite3_value** values)
{
    if (count != 1) {
        sqlite3_result_error(context, "cv_bm25_counts needs the searched phrases", -1);
        return;
    }
    const std::vector<int> phrases = searchedPhrases(api, fts, values[0]);
    const int searched = phrases.empty() ? 0 : phrases.back() + 1;
    std::vector<sqlite3_int64> counts(2 + static_cast<std::size_t>(searched));
    int result = api->xRowCount(fts, &counts[0]);
    if (result == SQLITE_OK) {
        result = api->xColumnTotalSize(fts, -1, &counts[1]);
    }
    std::vector<sqlite3_int64> ids;
    for (std::size_t first = 0, end = 0; result == SQLITE_OK && first < phrases.size(); first = end) {
        for (end = first + 1; end < phrases.size() && phrases[end] == phrases[first];) {
            ++end;
        }
        sqlite3_int64& matching = counts[2 + static_cast<std::size_t>(phrases[first])];
        if (end == first + 1) {
            result = api->xQueryPhrase(fts, static_cast<int>(first), &matching, countEntry);
            continue;
        }
        // An entry may hold several of a prefix's terms.
        ids.clear();
        for (std::size_t phrase = first; result == SQLITE_OK && phrase < end; ++phrase) {
            result = api->xQueryPhrase(fts, static_cast<int>(phrase), &ids, collectEntry);
        }
        std::sort(ids.begin(), ids.end());
        matching = std::unique(ids.begin(), ids.end()) - ids.begin();
    }
    if (result != SQLITE_OK) {
        sqlite3_result_error_code(context, result);
        return;
    }
    const std::string bytes = bytesOf(counts);
    sqlite3_result_blob64(context, bytes.data(), bytes.size(), SQLITE_TRANSIENT);
}

// cv_bm25(message_fts, figures, phrases, ids, most, rows): appends the row's id, bm25 and bound
// to rows, a std::vector<ScoredRow> bound as a pointer, and gives NULL, so that one step of a
// statement that keeps no row scores a whole pass without handing rows back one at a time. bm25
// comes from the figures counted beforehand (a blob of doubles: the mean entry length, then each
// searched phrase's idf), in bm25()'s own steps so that equal inputs give equal doubles, a
// spelled-out prefix's terms counted as its one phrase. The bound is the score with the entry's
// length taken as the least its instances show, which needs no read of the length, and no larger
// than the score, as bm25 only rises with the length; where most is given and the bound is above
// it, the bound stands in for the score. Nothing for a row outside ids (a blob of ascending
// 64-bit ids) when they are given.
struct ScoredRow {
    sqlite3_int64 id;
    double value;
    double bound;
};

constexpr const char* scoredRowsType = "cv_bm25_rows";

struct ScoreState {
    std::vector<int> phrases;
    std::vector<double> frequency;
    EntryLengths lengths;
};

// bm25 in bm25()'s own steps. Each step is monotonic in the length, also as rounded, so a
// shorter length never gives a larger value.
double scoreOf(const std::vector<double>& frequency, const unsigned char* figures, double length)
{
    const auto figure = [&](std::size_t index) {
        double value = 0.0;
        std::memcpy(&value, figures + index * sizeof(double), sizeof(double));
        return value;
    };
    const double averageLength = figure(0);
    double score = 0.0;
    for (std::size_t phrase = 0; phrase < frequency.size(); ++phrase) {
        const double f = frequency[phrase];
        score += figure(1 + phrase) * ((f * (k1 + 1.0)) / (f + k1 * (1 - b + b * length / averageLength)));
    }
    return -1.0 * score;
}

void scoreFunction(
    const Fts5ExtensionApi* api, Fts5Context* fts, sqlite3_context* context, int count, sqlite3_value** values)
{
    auto* rows
        = count == 5 ? static_cast<std::vector<ScoredRow>*>(sqlite3_value_pointer(values[4], scoredRowsType)) : nullptr;
    if (!rows) {
        sqlite3_result_error(context, "cv_bm25 needs the expression's figures and the rows to score into", -1);
        return;
    }
    if (sqlite3_value_type(values[2]) == SQLITE_BLOB) {
        const auto* ids = static_cast<const sqlite3_int64*>(sqlite3_value_blob(values[2]));
        const auto end = ids + sqlite3_value_bytes(values[2]) / static_cast<int>(sizeof(sqlite3_int64));
        if (!std::binary_search(ids, end, api->xRowid(fts))) {
            return;
        }
    }
    const auto* figures = static_cast<const unsigned char*>(sqlite3_value_blob(values[0]));
    // The phrase map and the per-phrase sums live as long as the statement's cursor, as bm25()'s
    // sums do.
    auto* state = static_cast<ScoreState*>(api->xGetAuxdata(fts, 0));
    if (!state) {
        state = new ScoreState{
            searchedPhrases(api, fts, values[1]), {}, EntryLengths(sqlite3_context_db_handle(context))};
        state->frequency.resize(state->phrases.empty() ? 0 : static_cast<std::size_t>(state->phrases.back() + 1));
        if (api->xSetAuxdata(fts, state, [](void* data) { delete static_cast<ScoreState*>(data); }) != SQLITE_OK) {
            sqlite3_result_error_nomem(context);
            return;
        }
    }
    const auto phrases = static_cast<int>(state->frequency.size());
    if (sqlite3_value_bytes(values[0]) != static_cast<int>((1 + phrases) * sizeof(double))) {
        sqlite3_result_error(context, "cv_bm25 needs the expression's figures", -1);
        return;
    }
    std::vector<double>& frequency = state->frequency;
    std::fill(frequency.begin(), frequency.end(), 0.0);
    // Each column holds at least the tokens up to its last instance.
    int columnLeast[entryColumns] = {};
    // Each phrase's own instances, as xInst gives them all merged in order, which costs more to
    // build; the sums of small whole weights do not depend on the order.
    int result = SQLITE_OK;
    for (std::size_t phrase = 0; result == SQLITE_OK && phrase < state->phrases.size(); ++phrase) {
        double& sum = frequency[static_cast<std::size_t>(state->phrases[phrase])];
        Fts5PhraseIter instance{};
        int column = 0;
        int offset = 0;
        result = api->xPhraseFirst(fts, static_cast<int>(phrase), &instance, &column, &offset);
        for (; result == SQLITE_OK && column >= 0; api->xPhraseNext(fts, &instance, &column, &offset)) {
            sum += column < entryColumns ? weights[column] : 1.0;
            if (column < entryColumns) {
                columnLeast[column] = std::max(columnLeast[column], offset + 1);
            }
        }
    }
    if (result != SQLITE_OK) {
        sqlite3_result_error_code(context, result);
        return;
    }
    const sqlite3_int64 id = api->xRowid(fts);
    const double bound
        = scoreOf(frequency, figures, std::accumulate(std::begin(columnLeast), std::end(columnLeast), 0));
    double value = bound;
    if (sqlite3_value_type(values[3]) == SQLITE_NULL || bound <= sqlite3_value_double(values[3])) {
        int tokens = 0;
        if (result = state->lengths.read(id, tokens); result != SQLITE_OK) {
            sqlite3_result_error_code(context, result);
            return;
        }
        value = scoreOf(frequency, figures, tokens);
    }
    try {
        rows->push_back({id, value, bound});
    } catch (const std::bad_alloc&) {
        sqlite3_result_error_nomem(context);
    }
}

void bindPhrases(Statement& statement, int index, const std::string& phrases)
{
    if (phrases.empty()) {
        statement.bind(index, nullptr);
    } else {
        statement.bind(index, Blob{phrases});
    }
}

}  // namespace

void Bm25::registerFunctions(Connection& db)
{
    fts5_api* fts5 = fts5Of(db);
    const std::pair<const char*, fts5_extension_function> functions[]
        = {{"cv_bm25_counts", countsFunction}, {"cv_bm25", scoreFunction}};
    for (const auto& [name, function] : functions) {
        const int result = fts5->xCreateFunction(fts5, name, nullptr, function, nullptr);
        if (result != SQLITE_OK) {
            throw DatabaseError(result, result, sqlite3_errstr(result));
        }
    }
}

std::optional<Bm25> Bm25::of(Connection& db, const std::string& expression)
{
    ExpandedExpression expanded = expandPrefixes(db, expression);
    if (expanded.matchesNothing) {
        return std::nullopt;
    }
    Bm25 bm25;
    bm25.expression_ = std::move(expanded.expression);
    bm25.phrases_ = bytesOf(expanded.phrases);
    const bool conjunction = expanded.conjunction;
    Statement statement
        = db.prepare("SELECT cv_bm25_counts(message_fts, ?2) FROM message_fts WHERE message_fts MATCH ?1 LIMIT 1");
    statement.bind(1, bm25.expression_);
    bindPhrases(statement, 2, bm25.phrases_);
    if (!statement.step()) {
        return std::nullopt;
    }
    const std::vector<sqlite3_int64> counts = valuesOf<sqlite3_int64>(statement.columnBlob(0));
    statement.reset();
    bm25.entries_ = counts.at(0);
    std::vector<double> figures{static_cast<double>(counts.at(1)) / static_cast<double>(counts.at(0))};
    double best = 0.0;
    for (std::size_t phrase = 2; phrase < counts.size(); ++phrase) {
        // As bm25() has it: an idf at or below zero counts as 1e-6.
        double idf = std::log((counts[0] - counts[phrase] + 0.5) / (counts[phrase] + 0.5));
        if (idf <= 0.0) {
            idf = 1e-6;
        }
        figures.push_back(idf);
        // An entry of a conjunction matches every phrase, so the rarest bounds them.
        bm25.matchesAtMost_ = phrase == 2 ? counts[phrase]
            : conjunction                   ? std::min<std::int64_t>(bm25.matchesAtMost_, counts[phrase])
                                           : bm25.matchesAtMost_ + counts[phrase];
        best += idf * (k1 + 1.0);
    }
    bm25.figures_ = bytesOf(figures);
    // The margin covers rounding in the sums.
    bm25.floor_ = -best * (1 + 1e-9) - 1e-9;
    return bm25;
}

void Bm25::score(Connection& db, std::int64_t first, std::int64_t last, const std::vector<std::int64_t>* ids,
    const std::function<void(std::int64_t id, double score, double bound)>& found) const
{
    run(db, first, last, ids, std::nullopt, found);
}

void Bm25::scoreUpTo(Connection& db, std::int64_t first, std::int64_t last, double most,
    const std::function<void(std::int64_t id, double value)>& found) const
{
    run(db, first, last, nullptr, most, [&](std::int64_t id, double value, double) { found(id, value); });
}

void Bm25::run(Connection& db, std::int64_t first, std::int64_t last, const std::vector<std::int64_t>* ids,
    std::optional<double> most, const std::function<void(std::int64_t id, double score, double bound)>& found) const
{
    if (ids && ids->empty()) {
        return;
    }
    std::vector<ScoredRow> rows;
    const std::int64_t matches = std::min(matchesAtMost_, entries_);
    rows.reserve(static_cast<std::size_t>(
        ids ? std::min<std::int64_t>(static_cast<std::int64_t>(ids->size()), matches) : matches));
    // FTS5 seeks to the range's start and stops past its end; cv_bm25 lets no row through, so one
    // step scores them all.
    Statement statement
        = db.prepare("SELECT rowid FROM message_fts WHERE message_fts MATCH ?1 "
                     "AND rowid BETWEEN ?5 AND ?6 AND cv_bm25(message_fts, ?2, ?3, ?4, ?7, ?8) NOT NULL "
                     "ORDER BY rowid");
    statement.bind(1, expression_).bind(2, Blob{figures_});
    bindPhrases(statement, 3, phrases_);
    const std::string idBytes = ids ? bytesOf(*ids) : std::string();
    if (ids) {
        statement.bind(4, Blob{idBytes});
    } else {
        statement.bind(4, nullptr);
    }
    statement.bind(5, first).bind(6, last);
    statement.bind(7, most);
    statement.bindPointer(8, &rows, scoredRowsType);
    statement.step();
    for (const ScoredRow& row : rows) {
        found(row.id, row.value, row.bound);
    }
}

}  // namespace corvane::SearchIndex
