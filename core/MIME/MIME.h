#pragma once

#include "CoreModel/EmailAddress.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// One parameter of a header field (Content-Type, Content-Disposition) as a parser read it.
struct HeaderParameter {
    std::string name;
    std::string value;
};

// The value of the parameter `name` (ASCII, any case), also when the sender wrote it in RFC
// 2231 form: "name*" with "charset'language'" and percent-encoded bytes, or in pieces "name*0",
// "name*1*" … joined in order up to the first missing number. The RFC 2231 form wins over a
// plain "name"; nothing when neither is there. Encoded words inside the value stay as written.
std::optional<std::string> parameterValue(const std::vector<HeaderParameter>& parameters, std::string_view name);

// The entries of an address list typed by the user or found in a header, split at commas and
// semicolons that stand outside double quotes and angle brackets; each trimmed, none empty.
std::vector<std::string> splitAddressList(std::string_view text);

// The address of one entry ("Name <a@b>", "a@b (Name)", "a@b", a group's first entry "Team:
// a@b"), or nothing when the entry holds no address that isSafeAddress accepts. The name is
// taken as written, still encoded.
std::optional<EmailAddress> parseAddress(std::string_view entry);

// Every address of the list, in order. The list is split and parsed as written and only then
// are encoded words decoded, in the names alone (RFC 2047 section 5): a name that decodes to a
// comma or to "<other@address>" can neither split an entry nor stand for its address.
std::vector<EmailAddress> parseAddressList(std::string_view text);

// Whether the text can be stored as an address: it holds an at sign, no control character, and
// no "<", ">", "," or ";" outside double quotes, whose pairs close.
bool isSafeAddress(std::string_view address);

// A display name or comment of an address header as people should read it: encoded words
// decoded, and each control character (a decoded NUL or line break) turned into a space.
std::string decodePhrase(std::string_view phrase);
// The text with its quotes and backslashes escaped, for inside a quoted string.
std::string escapedQuoted(std::string_view text);

// The editable text of addresses (a recipient field's text), entries joined by ", ", which
// parseAddressList reads back to the same names and addresses. An entry is the bare address
// without a name, else "Name <address>", with the name in double quotes (backslash and double
// quote escaped) when it holds an RFC 5322 special character or blanks at either end.
std::string formatAddressList(const std::vector<EmailAddress>& addresses);
std::string formatAddressEntry(const EmailAddress& address);

// For reading, not parsing: "Name <address>" with the name as stored, or the bare address when
// the name is absent or empty.
std::string formatDisplay(const EmailAddress& address);

// "Re: " before the subject unless it already starts with a reply prefix ("Re:", "SV:", "AW:"
// in any case); horizontal white space trimmed at both ends.
std::string replySubject(std::string_view subject);
// The same with the forward prefixes ("Fwd:", "FW:", "VB:") and "Fwd: ".
std::string forwardSubject(std::string_view subject);

// The References of a reply: the parent's References and then its Message-ID, each trimmed and
// left out when blank, joined by a space; nothing when neither remains.
std::optional<std::string> replyReferences(
    std::optional<std::string_view> parentReferences, std::optional<std::string_view> parentMessageId);

// The key that groups a conversation: reply and forward prefixes ("Re:", "SV:", "Fwd:" …)
// stripped from the start, then lower-cased.
std::string normalizedSubject(std::string_view subject);

}  // namespace corvane::MIME
