#include "Platform/PaletteMatch.h"

#include "Platform/Unicode.h"

#include <algorithm>
#include <tuple>

namespace corvane::PaletteMatch {

namespace {

// The pieces of folded text (valid UTF-8) between the scalars that `separates` picks; empty
// pieces dropped. The views borrow from `text`.
template <class Separates>
std::vector<std::string_view> pieces(const std::string& text, Separates separates)
{
    std::vector<std::string_view> result;
    std::size_t byte = 0;
    std::size_t start = 0;
    for (const char32_t scalar : Unicode::scalars(text)) {
        const std::size_t length = scalar < 0x80 ? 1 : scalar < 0x800 ? 2 : scalar < 0x10000 ? 3 : 4;
        if (separates(scalar)) {
            if (byte > start) {
                result.push_back(std::string_view(text).substr(start, byte - start));
            }
            start = byte + length;
        }
        byte += length;
    }
    if (byte > start) {
        result.push_back(std::string_view(text).substr(start, byte - start));
    }
    return result;
}

std::vector<std::string_view> tokens(const std::string& foldedQuery)
{
    return pieces(foldedQuery, Unicode::isWhitespaceOrNewline);
}

std::optional<int> scoreFolded(const std::string& title, const std::vector<std::string_view>& queryTokens)
{
    if (queryTokens.empty()) {
        return 0;
    }
    const std::vector<std::string_view> words
        = pieces(title, [](char32_t scalar) { return !Unicode::isAlphanumeric(scalar); });
    int score = 0;
    for (const std::string_view token : queryTokens) {
        if (std::any_of(words.begin(), words.end(), [token](std::string_view word) { return word.starts_with(token); })) {
            score += 3;
        } else if (title.find(token) != std::string::npos) {
            score += 1;
        } else {
            return std::nullopt;
        }
    }
    if (std::string_view(title).starts_with(queryTokens.front())) {
        score += 2;
    }
    return score;
}

}  // namespace

std::optional<int> score(std::string_view title, std::string_view query)
{
    const std::string foldedQuery = Unicode::searchFolded(query);
    return scoreFolded(Unicode::searchFolded(title), tokens(foldedQuery));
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
    const std::vector<std::string_view> queryTokens = tokens(foldedQuery);
    std::vector<std::pair<int, std::size_t>> kept;
    for (std::size_t position = 0; position < titles.size(); ++position) {
        if (const std::optional<int> score = scoreFolded(Unicode::searchFolded(titles[position]), queryTokens)) {
            kept.emplace_back(*score, position);
        }
    }
    std::sort(kept.begin(), kept.end(), [](const auto& left, const auto& right) {
        return std::tie(right.first, left.second) < std::tie(left.first, right.second);
    });
    for (const auto& [score, position] : kept) {
        positions.push_back(position);
    }
    return positions;
}

}  // namespace corvane::PaletteMatch
