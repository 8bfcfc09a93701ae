#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

// The few primitives of OpenSSL that credentials need, so no other folder includes it.
namespace corvane::Crypto {

// `count` bytes from the system's cryptographically secure generator. Throws std::runtime_error
// when the generator fails; never falls back to a weaker source.
std::string randomBytes(std::size_t count);

std::array<std::byte, 32> sha256(std::string_view bytes);

}  // namespace corvane::Crypto
