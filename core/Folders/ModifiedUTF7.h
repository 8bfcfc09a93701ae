#pragma once

#include <string>
#include <string_view>

// The mailbox-name encoding of IMAP (RFC 3501 section 5.1.3): printable ASCII stands for itself
// ("&" as "&-"), every other run of characters is "&", the base64 of its UTF-16 code units
// (high byte first, "," for "/", no padding) and "-". Pure; neither function fails.
namespace corvane::ModifiedUTF7 {

// Ill-formed UTF-8 in the input is encoded as U+FFFD.
std::string encode(std::string_view text);

// Also accepts base64 runs that stand for printable ASCII, which no encoder writes. A run that is
// not valid base64 or has an odd number of bytes leaves the whole input unchanged, so a name is
// never half-decoded; an unpaired surrogate becomes U+FFFD.
std::string decode(std::string_view text);

}  // namespace corvane::ModifiedUTF7
