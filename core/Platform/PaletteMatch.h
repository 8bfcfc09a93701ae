#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Which palette entries match the typed text and in which order they are listed. Only titles
// take part; case, diacritics and width never decide a match (Unicode::searchFolded). Pure and
// deterministic.
namespace corvane::PaletteMatch {

// Each token of the query (split at white space) adds 3 when a word of the title (a run of
// letters, marks and digits) begins with it, else 1 when the title contains it anywhere, and
// otherwise the title does not match; 2 more when the whole title begins with the first token.
// A query without tokens scores 0.
std::optional<int> score(std::string_view title, std::string_view query);

// The positions of the matching titles, best first, titles of equal score in their given order.
// A query of spaces and tabs only (line breaks count as text) keeps every position, in order.
std::vector<std::size_t> ranking(std::span<const std::string> titles, std::string_view query);

// The items whose title matches, ordered as ranking() orders their titles; `title` gives an
// item's title as UTF-8.
template <class Item, class Title>
std::vector<Item> filter(std::vector<Item> items, std::string_view query, Title title)
{
    std::vector<std::string> titles;
    titles.reserve(items.size());
    for (const Item& item : items) {
        titles.push_back(title(item));
    }
    std::vector<Item> kept;
    for (const std::size_t position : ranking(titles, query)) {
        kept.push_back(std::move(items[position]));
    }
    return kept;
}

}  // namespace corvane::PaletteMatch
