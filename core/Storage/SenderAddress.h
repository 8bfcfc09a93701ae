#pragma once

#include <string>
#include <string_view>

// The one form in which a sender's address is stored and compared (the screener's senders, own
// addresses, the sender policy): white space and line breaks trimmed at both ends, then
// lower-cased with full Unicode case mapping, so "ÅSA@x" and "\tåsa@x" are one sender. SQL
// reaches the same function as cv_sender_address(text), registered on every connection of the
// application database, so no query compares a second, ASCII-only form.
namespace corvane::SenderAddress {

// Ill-formed UTF-8 becomes U+FFFD first, so there is always a result.
std::string normalized(std::string_view address);

}  // namespace corvane::SenderAddress
