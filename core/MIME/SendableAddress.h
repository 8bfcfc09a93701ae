#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace corvane::MIME {

// The address as it is written into a header or an SMTP envelope: as stored, with a non-ASCII
// domain turned into its ASCII (A-label) form. Stored addresses come from old rows, parents and
// servers as well as from the parser, so each is checked here, once for every sending path.
// Throws OutgoingError::invalidAddress for anything that is not one "local@domain" of at most
// 254 octets (a space, a control character, angle brackets, an unquoted comma or semicolon, a
// domain that is no host name), and OutgoingError::internationalAddress for a non-ASCII local part.
std::string sendableAddress(std::string_view address);

// A host name as it is written in a header: an ASCII one as given (letters, digits, "-", "_"
// and inner dots), a non-ASCII one in its A-label form; nothing for anything else.
std::optional<std::string> hostName(std::string_view domain);

}  // namespace corvane::MIME
