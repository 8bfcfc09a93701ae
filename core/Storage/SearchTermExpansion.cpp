#include "Storage/SearchTermExpansion.h"

#include "Database/Connection.h"
#include "Database/DatabaseError.h"

#include <sqlite3.h>

#include <optional>

namespace corvane::SearchIndex {

namespace {

// A prefix that begins more terms than this stays one prefix phrase.
constexpr std::size_t mostTerms = 16;

// One phrase of the search field's expression: an optional column, the quoted text, a star.
struct Phrase {
    std::string column;
    std::string text;
    bool prefix = false;
};

bool isNameCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The phrases of an expression of the search field's form, or none for any other form.
std::optional<std::vector<Phrase>> phrasesOf(const std::string& expression)
{
    std::vector<Phrase> phrases;
    std::size_t at = 0;
    const auto skipSpaces = [&] {
        while (at < expression.size() && expression[at] == ' ') {
            ++at;
        }
    };
    while (true) {
        skipSpaces();
        if (at == expression.size()) {
            break;
        }
        if (!phrases.empty() && expression.compare(at, 4, "AND ") == 0) {
            at += 4;
            skipSpaces();
        }
        Phrase phrase;
        if (at < expression.size() && expression[at] != '"') {
            const std::size_t start = at;
            while (at < expression.size() && isNameCharacter(expression[at])) {
                ++at;
            }
            phrase.column = expression.substr(start, at - start);
            skipSpaces();
            if (phrase.column.empty() || at == expression.size() || expression[at] != ':') {
                return std::nullopt;
            }
            ++at;
            skipSpaces();
        }
        if (at == expression.size() || expression[at] != '"') {
            return std::nullopt;
        }
        for (++at;; ++at) {
            if (at == expression.size()) {
                return std::nullopt;
            }
            if (expression[at] == '"') {
                if (at + 1 < expression.size() && expression[at + 1] == '"') {
                    ++at;
                } else {
                    break;
                }
            }
            phrase.text += expression[at];
        }
        ++at;
        if (at < expression.size() && expression[at] == '*') {
            phrase.prefix = true;
            ++at;
        }
        if (at < expression.size() && expression[at] != ' ') {
            return std::nullopt;
        }
        phrases.push_back(std::move(phrase));
    }
    if (phrases.empty()) {
        return std::nullopt;
    }
    return phrases;
}

// The tokens of a text as the index's tokeniser reads a query.
class Tokeniser {
public:
    explicit Tokeniser(fts5_api* fts5)
    {
        // The index's own tokeniser and options.
        const char* options[] = {"remove_diacritics", "2"};
        void* context = nullptr;
        if (fts5->xFindTokenizer(fts5, "unicode61", &context, &tokenizer_) != SQLITE_OK
            || tokenizer_.xCreate(context, options, 2, &instance_) != SQLITE_OK) {
            throw DatabaseError(SQLITE_ERROR, SQLITE_ERROR, "FTS5:s ordtolk saknas");
        }
    }
    ~Tokeniser() { tokenizer_.xDelete(instance_); }
    Tokeniser(const Tokeniser&) = delete;
    Tokeniser& operator=(const Tokeniser&) = delete;

    std::vector<std::string> tokens(const std::string& text)
    {
        std::vector<std::string> tokens;
        const int result = tokenizer_.xTokenize(instance_, &tokens, FTS5_TOKENIZE_QUERY | FTS5_TOKENIZE_PREFIX,
            text.data(), static_cast<int>(text.size()), [](void* found, int, const char* token, int size, int, int) {
                static_cast<std::vector<std::string>*>(found)->emplace_back(token, static_cast<std::size_t>(size));
                return SQLITE_OK;
            });
        if (result != SQLITE_OK) {
            throw DatabaseError(result, result, sqlite3_errstr(result));
        }
        return tokens;
    }

private:
    fts5_tokenizer tokenizer_{};
    Fts5Tokenizer* instance_ = nullptr;
};

std::size_t characters(const std::string& text)
{
    std::size_t count = 0;
    for (const char c : text) {
        count += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    }
    return count;
}

// The index's terms that begin with `prefix`, at most one more than mostTerms. Each is the first
// instance at or after the text just past the term before, so no term's doclist is read through.
std::vector<std::string> termsBeginning(Connection& db, const std::string& prefix)
{
    Statement statement = db.prepare("SELECT term FROM temp.cv_message_fts_terms WHERE term >= ? LIMIT 1");
    std::vector<std::string> terms;
    std::string from = prefix;
    while (terms.size() <= mostTerms) {
        statement.reset();
        statement.bind(1, from);
        if (!statement.step()) {
            break;
        }
        std::string term(statement.columnTextView(0));
        if (term.compare(0, prefix.size(), prefix) != 0) {
            break;
        }
        // No term holds a NUL, so none lies between a term and the term followed by \x01.
        from = term + '\x01';
        terms.push_back(std::move(term));
    }
    return terms;
}

std::string quoted(const std::string& text)
{
    std::string result = "\"";
    for (const char c : text) {
        result += c == '"' ? "\"\"" : std::string(1, c);
    }
    return result + "\"";
}

// The phrase's spelled-out terms, each the phrase with its last token replaced, none of them where
// its prefix begins no term; none where it stays as it is.
std::optional<std::vector<std::string>> spelledOut(Connection& db, Tokeniser& tokeniser, const Phrase& phrase)
{
    if (!phrase.prefix) {
        return std::nullopt;
    }
    std::vector<std::string> tokens = tokeniser.tokens(phrase.text);
    // Two and three characters are the prefix index's; one begins too many terms.
    if (tokens.empty() || characters(tokens.back()) <= 3) {
        return std::nullopt;
    }
    const std::vector<std::string> terms = termsBeginning(db, tokens.back());
    if (terms.size() > mostTerms) {
        return std::nullopt;
    }
    std::string leading;
    for (std::size_t index = 0; index + 1 < tokens.size(); ++index) {
        leading += tokens[index] + " ";
    }
    std::vector<std::string> members;
    for (const std::string& term : terms) {
        members.push_back(quoted(leading + term));
    }
    return members;
}

}  // namespace

fts5_api* fts5Of(Connection& db)
{
    // FTS5 hands out its interface only through a pointer bound to this statement.
    fts5_api* fts5 = nullptr;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db.handle(), "SELECT fts5(?1)", -1, &statement, nullptr) == SQLITE_OK) {
        sqlite3_bind_pointer(statement, 1, static_cast<void*>(&fts5), "fts5_api_ptr", nullptr);
        sqlite3_step(statement);
    }
    sqlite3_finalize(statement);
    if (!fts5) {
        throw DatabaseError(SQLITE_ERROR, SQLITE_ERROR, "FTS5 saknas");
    }
    return fts5;
}

void createTermTable(Connection& db)
{
    // A row per instance: a row per term would first count the term's whole doclist.
    db.execute(
        "CREATE VIRTUAL TABLE IF NOT EXISTS temp.cv_message_fts_terms USING fts5vocab(main, message_fts, instance)");
}

ExpandedExpression expandPrefixes(Connection& db, const std::string& expression)
{
    const std::optional<std::vector<Phrase>> phrases = phrasesOf(expression);
    if (!phrases) {
        return {expression, {}, false, false};
    }
    Tokeniser tokeniser(fts5Of(db));
    ExpandedExpression expanded;
    expanded.conjunction = true;
    bool changed = false;
    for (std::size_t index = 0; index < phrases->size(); ++index) {
        const Phrase& phrase = (*phrases)[index];
        std::string part = phrase.column.empty() ? "" : phrase.column + " : ";
        if (const auto members = spelledOut(db, tokeniser, phrase)) {
            if (members->empty()) {
                return {expression, {}, true, true};
            }
            changed = true;
            std::string group;
            for (const std::string& member : *members) {
                group += (group.empty() ? "" : " OR ") + member;
                expanded.phrases.push_back(static_cast<int>(index));
            }
            part += members->size() == 1 ? group : "(" + group + ")";
        } else {
            part += quoted(phrase.text) + (phrase.prefix ? "*" : "");
            expanded.phrases.push_back(static_cast<int>(index));
        }
        expanded.expression += (expanded.expression.empty() ? "" : " AND ") + part;
    }
    if (!changed) {
        return {expression, {}, true, false};
    }
    return expanded;
}

}  // namespace corvane::SearchIndex
