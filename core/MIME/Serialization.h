#pragma once

#include "CoreModel/EmailAddress.h"
#include "MIME/OutgoingMessage.h"

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

// The pieces an outgoing message is serialised from (OutgoingMessage::rfc822). A part is MIME
// text that begins with its own header lines and ends with CRLF; every body is base64 and every
// address is checked and written with an ASCII domain, so the output is 7-bit.
namespace corvane::MIME {

// The header lines (without line ends), a blank line and the base64 of `body` in lines of 76.
std::string part(const std::vector<std::string>& headers, std::string_view body);

// A UTF-8 text/<subtype> leaf whose line ends become CRLF (a lone CR stays).
std::string textPart(std::string_view text, std::string_view subtype);

// A multipart/<subtype> of the parts, with a fresh boundary "cv-<subtype>-<uuid>".
std::string multipart(std::string_view subtype, const std::vector<std::string>& parts);

// The attachment's leaf: its safe file name, its media type when valid (else
// application/octet-stream), disposition inline or attachment, and a Content-ID when inline.
// Throws OutgoingError::attachmentMissing when it has no bytes.
std::string attachmentPart(const OutgoingAttachment& attachment, bool inlineDisposition);

// The Content-Disposition parameter for a file name: filename="..." for plain ASCII,
// filename*=UTF-8''<percent-encoded> otherwise (never split into numbered continuations). The
// Content-Type's name parameter takes the same two forms.
std::string dispositionFilename(std::string_view name);

// The value unchanged when it is printable ASCII without "=?"; otherwise UTF-8 "B" encoded words
// of whole user-perceived characters, at most 60 base64 characters each, joined by CRLF and a space.
std::string encodeHeaderValue(std::string_view value);

// "Name <address>", the name without line breaks and NUL, quoted or encoded as it needs; the bare
// address without a name. The address is sendableAddress's form; throws its OutgoingError.
std::string formatAddress(const EmailAddress& address);

// "Tue, 03 Feb 2026 08:30:15 +0100" in the process's time zone, with English names whatever
// the locale.
std::string rfc2822Date(std::chrono::system_clock::time_point date);

}  // namespace corvane::MIME
