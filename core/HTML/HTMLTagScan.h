#pragma once

#include <cstddef>
#include <string_view>

// A look at the tags of a document before it is parsed, in one pass over the bytes.
namespace corvane::HTMLTagScan {

// The most attributes that any one tag of the text could hold, start and end tags alike: the
// parser compares each attribute of a tag with every one before it, so this bounds its work.
// Comments, scripts and CDATA sections are not told apart; instead every "<" is followed as if
// it opened a tag, so no quote or comment marker can hide a real tag from the count (what is
// counted in them only raises the figure).
std::size_t mostAttributesInOneTag(std::string_view html);

}  // namespace corvane::HTMLTagScan
