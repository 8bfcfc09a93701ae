/*
 * Turns the search field's text into words and filters, and those into an FTS5 expression. parse
 * splits the text with tokens, cuts each token at its first colon and looks the key up; a token
 * whose key or value is not accepted goes whole into the words. Text is walked by grapheme, so a
 * quote, colon or letter carrying a combining mark counts as one character. ftsExpression covers
 * the words and the from, to and subject filters only, so hasAttachment, before and after are left
 * for the caller to apply.
 */
#include "Storage/SearchQuery.h"

#include "Platform/TextSegments.h"
#include "Platform/Unicode.h"
#include "Storage/FTSQuery.h"

#include <array>
#include <charconv>

namespace corvane {

namespace {

enum class FilterKey { from, to, subject, has, before, after };

// The first scalar stands for the whole character, as a base letter carries its marks.
char32_t firstScalar(std::string_view character)
{
    // A scalar takes at most four bytes in UTF-8, so the first is whole within the cut; later ones
    // may be split, but only the front is used.
    const std::u32string scalars = Unicode::scalars(character.substr(0, 4));
    return scalars.empty() ? U'\0' : scalars.front();
}

std::optional<std::string> canonicalLowercase(std::string_view text)
{
    // Composes after lowercasing, so that the result is in NFC whatever form was typed; none if
    // either step fails.
    const auto lower = Unicode::lowercased(text);
    return lower ? Unicode::nfc(*lower) : std::nullopt;
}

std::optional<FilterKey> filterKey(std::string_view typed)
{
    struct Entry {
        const char* key;
        FilterKey filter;
    };
    // Compared in NFC on both sides, so a key typed with a decomposed letter still matches.
    static const std::array entries = {
        Entry{"from", FilterKey::from},
        Entry{"från", FilterKey::from},
        Entry{"to", FilterKey::to},
        Entry{"till", FilterKey::to},
        Entry{"subject", FilterKey::subject},
        Entry{"ämne", FilterKey::subject},
        Entry{"has", FilterKey::has},
        Entry{"har", FilterKey::has},
        Entry{"before", FilterKey::before},
        Entry{"före", FilterKey::before},
        Entry{"innan", FilterKey::before},
        Entry{"after", FilterKey::after},
        Entry{"efter", FilterKey::after},
    };
    // Built once, in the order of entries: a match at an index here selects the filter at the same
    // index there.
    static const std::vector<std::string> normalizedKeys = [] {
        std::vector<std::string> keys;
        for (const Entry& entry : entries) {
            keys.push_back(Unicode::nfc(entry.key).value_or(entry.key));
        }
        return keys;
    }();

    const auto key = canonicalLowercase(typed);
    if (!key) {
        return std::nullopt;
    }
    for (std::size_t index = 0; index < entries.size(); ++index) {
        if (*key == normalizedKeys[index]) {
            return entries[index].filter;
        }
    }
    return std::nullopt;
}

bool isAttachmentWord(std::string_view value)
{
    // These words are compared as written, without the normalizing filterKey gives its keys, which
    // works because they are all ASCII. A word added with a letter such as å would have to be in
    // NFC.
    static const std::array<std::string_view, 6> words
        = {"attachment", "attachments", "file", "bilaga", "bilagor", "fil"};
    const auto lower = canonicalLowercase(value);
    if (!lower) {
        return false;
    }
    for (const std::string_view word : words) {
        if (*lower == word) {
            return true;
        }
    }
    return false;
}

// Space separators (Zs) and the tab; line breaks are kept.
bool isSpaceOrTab(char32_t c)
{
    return c == U'\t' || c == U' ' || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F
        || c == 0x205F || c == 0x3000;
}

std::string filterValue(std::string_view raw)
{
    // Quotes are dropped wherever they stand and the ends are trimmed afterwards, so the token
    // from:" news desk " gives the value news desk. A value of only quotes and spaces becomes
    // empty, which parse does not accept for a filter.
    std::u32string scalars;
    for (const char32_t c : Unicode::scalars(raw)) {
        if (c != U'"') {
            scalars.push_back(c);
        }
    }
    std::size_t first = 0;
    std::size_t last = scalars.size();
    while (first < last && isSpaceOrTab(scalars[first])) {
        ++first;
    }
    while (last > first && isSpaceOrTab(scalars[last - 1])) {
        --last;
    }
    return Unicode::utf8(std::u32string_view(scalars).substr(first, last - first));
}

// Decimal digits with an optional leading sign, as integer parsing reads them.
std::optional<int> integer(std::string_view text)
{
    // from_chars reads a minus but no plus, so the plus is removed here. The second sign is
    // checked because "+-5" would otherwise be read as -5.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
            return std::nullopt;
        }
    }
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // All of the text must be consumed, so "12a" is refused, as is a number too large for an int.
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
        return std::nullopt;
    }
    return value;
}

// The maximal runs of letters and numbers, whole characters each.
std::vector<std::string> letterAndNumberRuns(std::string_view value)
{
    // For example, "news-desk 24" gives news, desk and 24. The clear after each move puts the
    // moved-from string back into a known empty state.
    std::vector<std::string> runs;
    std::string current;
    for (const std::string_view character : TextSegments::graphemes(value)) {
        if (TextSegments::isLetterOrNumber(firstScalar(character))) {
            current += character;
        } else if (!current.empty()) {
            runs.push_back(std::move(current));
            current.clear();
        }
    }
    if (!current.empty()) {
        runs.push_back(std::move(current));
    }
    return runs;
}

}  // namespace

std::vector<std::string> SearchQuery::tokens(std::string_view text)
{
    std::vector<std::string> tokens;
    std::string current;
    bool insideQuotes = false;
    for (const std::string_view character : TextSegments::graphemes(text)) {
        // A quote toggles the state even in the middle of a token, so from:"news desk" report
        // gives two tokens, from:"news desk" and report.
        if (character == "\"") {
            current += character;
            insideQuotes = !insideQuotes;
        } else if (insideQuotes || !Unicode::isWhitespaceOrNewline(firstScalar(character))) {
            current += character;
        } else if (!current.empty()) {
            tokens.push_back(std::move(current));
            current.clear();
        }
    }
    if (!current.empty()) {
        tokens.push_back(std::move(current));
    }
    return tokens;
}

std::optional<SearchQuery::TimePoint> SearchQuery::day(std::string_view value, std::string_view timeZone)
{
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    // Runs one step past the last character so that the final piece is closed too: "2024/3" yields
    // "2024" at index 4 and "3" at index 6, its size. Empty pieces are skipped, so doubled or
    // trailing separators do no harm to the count.
    for (std::size_t index = 0; index <= value.size(); ++index) {
        if (index == value.size() || value[index] == '-' || value[index] == '/' || value[index] == '.') {
            if (index > start) {
                pieces.push_back(value.substr(start, index - start));
            }
            start = index + 1;
        }
    }
    if (pieces.empty() || pieces.size() > 3) {
        return std::nullopt;
    }
    // The year has to come first: "3/2024" fails here because 3 is below 1970. A missing month or
    // day stays 1, so "2024/3" means 1 March 2024.
    const auto year = integer(pieces[0]);
    if (!year || *year < 1970 || *year > 2200) {
        return std::nullopt;
    }
    int month = 1;
    int dayOfMonth = 1;
    if (pieces.size() >= 2) {
        const auto parsed = integer(pieces[1]);
        if (!parsed || *parsed < 1 || *parsed > 12) {
            return std::nullopt;
        }
        month = *parsed;
    }
    if (pieces.size() == 3) {
        const auto parsed = integer(pieces[2]);
        // 31 is the bound for every month, so 2024-02-30 passes this check and is left to
        // startOfDay.
        if (!parsed || *parsed < 1 || *parsed > 31) {
            return std::nullopt;
        }
        dayOfMonth = *parsed;
    }
    return CalendarDates::startOfDay(*year, month, dayOfMonth, timeZone);
}

SearchQuery SearchQuery::parse(std::string_view text, std::string_view timeZone)
{
    SearchQuery query;
    for (std::string& token : tokens(text)) {
        // The first colon as a character of its own; one carrying a combining mark is no separator.
        std::optional<std::size_t> colon;
        std::size_t offset = 0;
        for (const std::string_view character : TextSegments::graphemes(token)) {
            if (character == ":") {
                colon = offset;
                break;
            }
            offset += character.size();
        }
        // Only the first colon separates: subject:re:plan has the value re:plan. A token without a
        // colon, or starting with one, is a plain word.
        if (!colon || *colon == 0) {
            query.words.push_back(std::move(token));
            continue;
        }
        // A view into token, so token must not be moved before filterKey has read it. A quote
        // before the key stays part of it, which makes "from:x" in quotes a word rather than a
        // filter.
        const std::string_view key = std::string_view(token).substr(0, *colon);
        // A separate string, so moving it into a filter leaves token whole for the fallback to
        // words.
        std::string value = filterValue(std::string_view(token).substr(*colon + 1));
        const auto filter = value.empty() ? std::nullopt : filterKey(key);
        bool accepted = true;
        if (!filter) {
            accepted = false;
        } else {
            switch (*filter) {
            case FilterKey::from:
                query.from.push_back(std::move(value));
                break;
            case FilterKey::to:
                query.to.push_back(std::move(value));
                break;
            case FilterKey::subject:
                query.subject.push_back(std::move(value));
                break;
            case FilterKey::has:
                accepted = isAttachmentWord(value);
                // Keeps an earlier accepted filter when a later value is not an attachment word.
                query.hasAttachment = query.hasAttachment || accepted;
                break;
            case FilterKey::before:
            case FilterKey::after: {
                const auto date = day(value, timeZone);
                accepted = date.has_value();
                // A value that is no date leaves an earlier one in place: before:2024-05
                // before:soon keeps 1 May 2024 and searches before:soon as a word.
                if (date) {
                    (*filter == FilterKey::before ? query.before : query.after) = date;
                }
                break;
            }
            }
        }
        if (!accepted) {
            query.words.push_back(std::move(token));
        }
    }
    return query;
}

bool SearchQuery::isEmpty() const
{
    // Can be false while ftsExpression returns nothing, as for a query with only a date or
    // attachment filter.
    return words.empty() && from.empty() && to.empty() && subject.empty() && !hasAttachment && !before && !after;
}

std::optional<std::string> SearchQuery::ftsExpression() const
{
    std::vector<std::string> parts;
    std::string freeText;
    for (const std::string& word : words) {
        freeText += (freeText.empty() ? "" : " ") + word;
    }
    if (auto expression = FTSQuery::make(freeText)) {
        parts.push_back(std::move(*expression));
    }
    // Each run becomes a prefix match in one column: the sender news-desk gives from_text :
    // "news"* AND from_text : "desk"*, so both must occur, though not side by side. The quotes
    // keep a run such as OR from being read as an operator, and filterValue has already taken
    // double quotes out of the values parse stores.
    const auto addColumn = [&parts](std::string_view column, const std::vector<std::string>& values) {
        for (const std::string& value : values) {
            for (const std::string& run : letterAndNumberRuns(value)) {
                parts.push_back(std::string(column) + " : \"" + run + "\"*");
            }
        }
    };
    addColumn("from_text", from);
    addColumn("to_text", to);
    addColumn("subject", subject);
    if (parts.empty()) {
        return std::nullopt;
    }
    std::string expression;
    for (const std::string& part : parts) {
        expression += (expression.empty() ? "" : " AND ") + part;
    }
    return expression;
}

}  // namespace corvane
