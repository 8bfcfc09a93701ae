/*
 * Computes the digest with OpenSSL's EVP interface in one pass and spells it out as text, two
 * digits for each byte.
 */
#include "Platform/Sha256.h"

#include <openssl/evp.h>

#include <array>
#include <memory>
#include <stdexcept>

namespace corvane::Sha256 {

namespace {

constexpr unsigned int digestLength = 32;

struct DigestContextFree {
    void operator()(EVP_MD_CTX* context) const noexcept { EVP_MD_CTX_free(context); }
};

}  // namespace

std::string hexDigest(std::string_view bytes)
{
    const std::unique_ptr<EVP_MD_CTX, DigestContextFree> context(EVP_MD_CTX_new());
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    // The chain stops at the first step that fails, so a null context never reaches OpenSSL's
    // digest calls.
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1
        || EVP_DigestUpdate(context.get(), bytes.data(), bytes.size()) != 1
        || EVP_DigestFinal_ex(context.get(), digest.data(), &length) != 1 || length != digestLength) {
        throw std::runtime_error("SHA-256 could not be computed");
    }
    static constexpr char hexDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(2 * digestLength);
    for (unsigned int index = 0; index < length; ++index) {
        // The high half comes first: the byte 0xa7 gives index 10, 'a', then index 7, '7'.
        text += hexDigits[digest[index] >> 4];
        text += hexDigits[digest[index] & 0x0f];
    }
    return text;
}

}  // namespace corvane::Sha256
