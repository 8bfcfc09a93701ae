#include "Platform/PaletteMatch.h"

#include "Platform/Ascii.h"
#include "Platform/Unicode.h"

#include <algorithm>

namespace corvane::PaletteMatch {

namespace {

// The query's tokens: the pieces between white space, empty ones dropped. The views borrow from
// `foldedQuery`, which is valid UTF-8.
std::vector<std::string_view> tokens(const std::string& foldedQuery)
{
    std::vector<std::string_view> result;
    std::size_t byte = 0;
    std::size_t start = 0;
    for (const char32_t scalar : Unicode::scalars(foldedQuery)) {
        const std::size_t length = scalar < 0x80 ? 1 : scalar < 0x800 ? 2 : scalar < 0x10000 ? 3 : 4;
        if (Unicode::isWhitespaceOrNewline(scalar)) {
            if (byte > start) {
                result.push_back(std::string_view(foldedQuery).substr(start, byte - start));
            }
            start = byte + length;
        }
        byte += length;
    }
    if (byte > start) {
        result.push_back(std::string_view(foldedQuery).substr(start, byte - start));
    }
    return result;
}

bool isWordCharacter(char32_t scalar)
{
    return scalar < 0x80 ? Ascii::isLetter(static_cast<char>(scalar)) || Ascii::isDigit(static_cast<char>(scalar))
                         : Unicode::isAlphanumeric(scalar);
}

// The scalar that ends at `end` in valid UTF-8.
char32_t scalarBefore(std::string_view text, std::size_t end)
{
    std::size_t start = end - 1;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) {
        --start;
    }
    const std::u32string scalar = Unicode::scalars(text.substr(start, end - start));
    return scalar.empty() ? U'\0' : scalar.front();
}

struct Token {
    std::string_view text;
    // Made of word characters only, so it can begin a word (a maximal run of them).
    bool wordLike;
};

// 3 when a word of the title begins with the token, 1 when only the title contains it, else 0.
int tokenScore(std::string_view title, const Token& token)
{
    std::size_t found = title.find(token.text);
    if (found == std::string_view::npos) {
        return 0;
    }
    if (token.wordLike) {
        for (; found != std::string_view::npos; found = title.find(token.text, found + 1)) {
            if (found == 0 || !isWordCharacter(scalarBefore(title, found))) {
                return 3;
            }
        }
    }
    return 1;
}

std::vector<Token> classified(const std::vector<std::string_view>& texts)
{
    std::vector<Token> result;
    for (const std::string_view text : texts) {
        const std::u32string scalars = Unicode::scalars(text);
        result.push_back({text, std::all_of(scalars.begin(), scalars.end(), isWordCharacter)});
    }
    return result;
}

std::optional<int> scoreFolded(std::string_view title, const std::vector<Token>& queryTokens)
{
    if (queryTokens.empty()) {
        return 0;
    }
    int score = 0;
    for (const Token& token : queryTokens) {
        const int points = tokenScore(title, token);
        if (points == 0) {
            return std::nullopt;
        }
        score += points;
    }
    if (title.starts_with(queryTokens.front().text)) {
        score += 2;
    }
    return score;
}

}  // namespace

std::optional<int> score(std::string_view title, std::string_view query)
{
    const std::string foldedQuery = Unicode::searchFolded(query);
    return scoreFolded(Unicode::searchFolded(title), classified(tokens(foldedQuery)));
}

std::vector<std::size_t> ranking(std::span<const std::string> titles, std::string_view query)
{
    std::vector<std::size_t> positions;
    const std::string trimmed = Unicode::trimmedSpacesAndTabs(query);
    if (trimmed.empty()) {
        for (std::size_t position = 0; position < titles.size(); ++position) {
            positions.push_back(position);
        }
        return positions;
    }
    // The query folds once; every title once per call.
    const std::string foldedQuery = Unicode::searchFolded(trimmed);
    const std::vector<Token> queryTokens = classified(tokens(foldedQuery));
    std::vector<std::pair<int, std::size_t>> kept;
    kept.reserve(titles.size());
    int best = 0;
    for (std::size_t position = 0; position < titles.size(); ++position) {
        if (const std::optional<int> score = scoreFolded(Unicode::searchFolded(titles[position]), queryTokens)) {
            kept.emplace_back(*score, position);
            best = std::max(best, *score);
        }
    }
    // Scores are small (at most 3 per token and 2), so the kept titles are counted into one run
    // per score, best first, each run in the given order.
    std::vector<std::size_t> starts(static_cast<std::size_t>(best) + 2, 0);
    for (const auto& entry : kept) {
        ++starts[static_cast<std::size_t>(best - entry.first) + 1];
    }
    for (std::size_t run = 1; run < starts.size(); ++run) {
        starts[run] += starts[run - 1];
    }
    positions.resize(kept.size());
    for (const auto& [score, position] : kept) {
        positions[starts[static_cast<std::size_t>(best - score)]++] = position;
    }
    return positions;
}

}  // namespace corvane::PaletteMatch
