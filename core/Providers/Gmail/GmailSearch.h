#pragma once

#include <optional>
#include <string>
#include <string_view>

// Search texts for the "q" of a Gmail message list.
namespace corvane::GmailSearch {

// Messages that have a file attached.
inline constexpr std::string_view hasAttachment = "has:attachment";

// "rfc822msgid:" and the Message-ID `header` without its angle brackets. Nothing unless the id
// is one local@domain address without white space, quotes, brackets or parentheses: anything
// else would be read as more search terms, not as the id.
std::optional<std::string> rfc822MessageId(std::string_view header);

}  // namespace corvane::GmailSearch
