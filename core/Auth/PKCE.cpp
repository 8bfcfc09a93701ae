/*
 * Makes a verifier and its SHA-256 challenge; the default constructor delegates, so a random
 * verifier takes the same path as a given one.
 */
#include "Auth/PKCE.h"

#include "Auth/Base64URL.h"
#include "Platform/Crypto.h"

namespace corvane {

PKCE::PKCE()
    : PKCE(randomURLSafe(64))
{
}

PKCE::PKCE(std::string verifier)
    : verifier(std::move(verifier))
    , method("S256")
{
    // `this->` picks the member: the parameter of the same name has already been moved from.
    const auto digest = Crypto::sha256(this->verifier);
    challenge = Base64URL::encode(std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()));
}

std::string PKCE::randomURLSafe(std::size_t bytes)
{
    return Base64URL::encode(Crypto::randomBytes(bytes));
}

}  // namespace corvane
