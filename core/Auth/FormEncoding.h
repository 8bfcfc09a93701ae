#pragma once

#include <map>
#include <string>

// The body of "application/x-www-form-urlencoded" requests (the OAuth token and revocation forms).
namespace corvane::FormEncoding {

// Pairs in ascending key order, joined with "&", each as the key unchanged, "=" and the value
// percent-encoded: letters, marks and digits of every script and "-._~" stay, every other
// character becomes the %XX escapes of its UTF-8 bytes (upper-case hex; a space is %20, never
// "+"). Bytes that are not UTF-8 are escaped one by one. An empty form gives an empty body.
std::string encode(const std::map<std::string, std::string>& form);

}  // namespace corvane::FormEncoding
