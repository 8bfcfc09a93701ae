/*
 * Matches typed text against address book cards and appends the results behind suggestions from
 * stored mail. search folds the query, the names and the addresses to lower case, then collects
 * inside the enumeration's callback, whose return value ends the walk. merge compares entries by
 * ContactSuggestion::id(), so letter case alone does not make two of them.
 */
#include "Contacts/AddressBookSearch.h"

#include "Platform/TextSegments.h"
#include "Platform/Unicode.h"

#include <set>
#include <string>

namespace corvane::AddressBookSearch {

namespace {

// Whole user-perceived characters: "e" does not start "é" written as e and a combining accent.
bool startsWithCharacters(std::string_view text, std::string_view prefix)
{
    if (!text.starts_with(prefix)) {
        return false;
    }
    // The byte prefix must also end where a grapheme ends. For the query "e" against "e" plus
    // U+0301, the first grapheme adds 3 bytes, and 3 is not 1, so it fails.
    std::size_t length = 0;
    for (std::string_view grapheme : TextSegments::graphemes(text)) {
        if (length >= prefix.size()) {
            break;
        }
        length += grapheme.size();
    }
    return length == prefix.size();
}

bool nameMatches(const std::string& lowerName, std::string_view query)
{
    std::string_view rest = lowerName;
    while (!rest.empty()) {
        const std::size_t space = rest.find(' ');
        if (startsWithCharacters(rest.substr(0, space), query)) {
            return true;
        }
        rest.remove_prefix(space == std::string_view::npos ? rest.size() : space + 1);
    }
    // Catches queries that span words: "ann l" starts no single word of "ann lee" but does start
    // the whole name.
    return startsWithCharacters(lowerName, query);
}

}  // namespace

std::vector<ContactSuggestion> search(std::string_view text, std::size_t limit, const Enumerate& enumerate)
{
    const std::string query = Unicode::lowercasedRepairing(Unicode::trimmedSpacesAndTabs(text));
    if (query.empty() || limit == 0) {
        return {};
    }
    std::vector<ContactSuggestion> found;
    std::set<std::string> seen;
    enumerate([&](const VCard& card) {
        const std::string name = card.displayName();
        const bool named = nameMatches(Unicode::lowercasedRepairing(name), query);
        for (const std::string& email : card.emails) {
            std::string lower = Unicode::lowercasedRepairing(email);
            // The insert comes last so that only a match claims the address. Otherwise a card that
            // does not match would block a later card that lists the same address under a matching
            // name.
            if ((named || startsWithCharacters(lower, query)) && seen.insert(lower).second) {
                found.push_back(ContactSuggestion{
                    .email = std::move(lower), .name = name, .source = ContactSuggestion::Source::addressBook});
            }
        }
        // Tested after a whole card, so a card with several addresses can overshoot; the resize
        // below makes the final cut.
        return found.size() < 3 * limit;
    });
    if (found.size() > limit) {
        found.resize(limit);
    }
    return found;
}

std::vector<ContactSuggestion> merge(
    std::vector<ContactSuggestion> store, const std::vector<ContactSuggestion>& book, std::size_t limit)
{
    std::set<std::string> seen;
    for (const ContactSuggestion& suggestion : store) {
        seen.insert(suggestion.id());
    }
    for (const ContactSuggestion& suggestion : book) {
        if (seen.insert(suggestion.id()).second) {
            store.push_back(suggestion);
        }
    }
    if (store.size() > limit) {
        store.resize(limit);
    }
    return store;
}

}  // namespace corvane::AddressBookSearch
