#pragma once

#include <string>
#include <string_view>

namespace corvane::Sha256 {

// The SHA-256 digest of the bytes as 64 lower-case hexadecimal digits. Throws
// std::runtime_error when the digest cannot be computed.
std::string hexDigest(std::string_view bytes);

}  // namespace corvane::Sha256
