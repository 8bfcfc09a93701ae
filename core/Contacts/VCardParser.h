#pragma once

#include "Contacts/VCard.h"

#include <cstddef>
#include <string_view>
#include <vector>

// Contact cards of vCard 2.1, 3.0 and 4.0 files (RFC 2425, 2426, 6350), which come from outside
// and are read as untrusted text: folded lines are joined, 2.1's quoted-printable values and
// charsets are decoded and 3.0/4.0's escapes undone. Only FN, N, ORG and EMAIL are read; PHOTO,
// URIs and every other property are skipped and nothing is ever fetched. Cards nested inside a
// card (2.1's AGENT) are skipped by counting depth, without recursion. Bounded in what it keeps
// and never throws, so a bad file on a worker costs that file only.
namespace corvane::VCardParser {

// A property value longer than this is skipped; a name or address is never near it.
inline constexpr std::size_t maxValueBytes = 4096;
// Cards after this many in one file, and addresses after this many in one card, are ignored.
inline constexpr std::size_t maxCardsPerFile = 5000;
inline constexpr std::size_t maxEmailsPerCard = 32;

// Every complete card of the text, in order. A card without END (or whose END never comes) is
// dropped; text outside cards is ignored.
std::vector<VCard> parse(std::string_view text) noexcept;

}  // namespace corvane::VCardParser
