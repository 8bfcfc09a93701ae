#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

// The few primitives of OpenSSL that the core needs, so that no other folder includes it.
namespace corvane::Crypto {

// `count` bytes from the system's cryptographically secure generator. Throws std::runtime_error
// when the generator fails; never falls back to a weaker source.
std::string randomBytes(std::size_t count);

// Throws std::runtime_error when the digest cannot be computed.
std::array<std::byte, 32> sha256(std::string_view bytes);
// The digest as 64 lower-case hexadecimal digits.
std::string sha256Hex(std::string_view bytes);

}  // namespace corvane::Crypto
