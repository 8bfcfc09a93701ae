#pragma once

#include "Contacts/AddressBookFolders.h"
#include "Contacts/ContactSuggestion.h"

#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

// Recipient suggestions from the address book's cards, and their merging behind those from the
// user's mail. Pure functions over an enumeration; they run on any thread.
namespace corvane::AddressBookSearch {

// Hands each card to the visitor until it returns false.
using Enumerate = std::function<void(const AddressBookFolders::Visit&)>;

// At most `limit` suggestions for the typed text (blanks at both ends trimmed, lower-cased): every
// address of a card whose display name has a word, or as a whole, starting with the query, and
// the addresses of other cards that start with it. Each address once (the first card's), in card
// order; the enumeration stops once 3 × limit are held. A blank query enumerates nothing.
std::vector<ContactSuggestion> search(std::string_view text, std::size_t limit, const Enumerate& enumerate);

// The store's suggestions unchanged, then the book's whose address (ignoring case) is not among
// those yet, cut to `limit`.
std::vector<ContactSuggestion> merge(
    std::vector<ContactSuggestion> store, const std::vector<ContactSuggestion>& book, std::size_t limit);

}  // namespace corvane::AddressBookSearch
