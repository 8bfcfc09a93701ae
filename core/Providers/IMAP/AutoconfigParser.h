#pragma once

#include "Providers/IMAP/DiscoveredSettings.h"

#include <optional>
#include <string>
#include <string_view>

namespace corvane::AutoconfigParser {

// Reads a mail autoconfig document (config-v1.1.xml, as domains and the ISP database publish it)
// for `email`: the first usable IMAP server, the first usable SMTP server or else SMTP over TLS on
// port 465 of the IMAP host, and the user name with its placeholders filled in. The result has
// source autoconfig, no provider and no confirmation marks (the caller knows where the document
// came from). Nothing for a document that is not well-formed, has a DTD, is too large, or has no
// usable IMAP server. A server is usable when it names a host, a port within 1...65535, SSL, TLS
// or STARTTLS as its socket type, and either no authentication or a password one.
std::optional<DiscoveredSettings> parse(std::string_view document, const std::string& email);

}  // namespace corvane::AutoconfigParser
