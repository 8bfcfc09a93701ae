/*
 * Puts OpenSSL's random generator and its EVP digest interface behind standard types. A failed
 * library call becomes an exception, so callers get either complete output or none. The
 * hexadecimal form is derived from the binary digest.
 */
#include "Platform/Crypto.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <climits>
#include <memory>
#include <stdexcept>

namespace corvane::Crypto {

std::string randomBytes(std::size_t count)
{
    // RAND_bytes takes its count as an int, so a larger value would be changed by the cast below.
    if (count > static_cast<std::size_t>(INT_MAX)) {
        throw std::length_error("random byte count too large");
    }
    std::string bytes(count, '\0');
    if (count > 0 && RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), static_cast<int>(count)) != 1) {
        throw std::runtime_error("random bytes unavailable");
    }
    return bytes;
}

std::array<std::byte, 32> sha256(std::string_view bytes)
{
    std::array<std::byte, 32> digest{};
    unsigned int length = 0;
    // The smart pointer frees the context on the throwing path as well.
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1
        || EVP_DigestUpdate(context.get(), bytes.data(), bytes.size()) != 1
        || EVP_DigestFinal_ex(context.get(), reinterpret_cast<unsigned char*>(digest.data()), &length) != 1
        || length != digest.size()) {
        throw std::runtime_error("SHA-256 unavailable");
    }
    return digest;
}

std::string sha256Hex(std::string_view bytes)
{
    static constexpr char hexDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(64);
    for (const std::byte byte : sha256(bytes)) {
        const auto value = std::to_integer<unsigned>(byte);
        // High half first: the byte 0xa3 becomes "a3".
        text += hexDigits[value >> 4];
        text += hexDigits[value & 0x0f];
    }
    return text;
}

}  // namespace corvane::Crypto
