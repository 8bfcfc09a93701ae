#pragma once

#include <optional>
#include <string>
#include <string_view>

// Pure functions that turn raw header and body text into display text. None of them fails,
// and all may run on any thread.
namespace corvane::MIME {

// The header value with every RFC 2047 encoded word ("=?charset?B|Q?text?=") replaced by its
// text. White space standing only between two encoded words is dropped; a word whose base64
// is invalid stays as written.
std::string decodeEncodedWords(std::string_view text);

// Quoted-printable bytes decoded. A malformed "=" sequence passes through as written; in
// header mode "=" before a line break is not a soft line break.
std::string decodeQuotedPrintable(std::string_view text, bool header);

// The bytes as UTF-8 text in the named character set (absent: UTF-8). An unknown name or bytes
// that are invalid in it fall back to strict UTF-8 and then to ISO-8859-1, so there is always text.
std::string string(std::string_view bytes, std::optional<std::string_view> charset);

// The key that groups a conversation: reply and forward prefixes ("Re:", "SV:", "Fwd:" …)
// stripped from the start, then lower-cased.
std::string normalizedSubject(std::string_view subject);

}  // namespace corvane::MIME
