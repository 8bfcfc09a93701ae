/*
 * Checks PKCE pairs against the published example and by their lengths and alphabet, then the
 * base64url coding they are written in. The example enters as raw octets, so the encoder and the
 * challenge are both held to known results before random values are looked at.
 */
#include "Auth/Base64URL.h"
#include "Auth/PKCE.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane {
namespace {

// An empty text passes too; the padding sign '=' does not.
bool isBase64URL(const std::string& text)
{
    return text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_")
        == std::string::npos;
}

TEST(PKCE, matchesTheS256ExampleOfRFC7636)
{
    // RFC 7636 appendix B: the 32 octets, their base64url verifier and its challenge.
    const std::vector<unsigned char> octets{116, 24, 223, 180, 151, 153, 224, 37, 79, 250, 96, 125, 216, 173, 187, 186,
        22, 212, 37, 77, 105, 214, 191, 240, 91, 88, 5, 88, 83, 132, 141, 121};
    const std::string verifier = Base64URL::encode(std::string(octets.begin(), octets.end()));
    ASSERT_EQ(verifier, "dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk");

    const PKCE pair(verifier);
    EXPECT_EQ(pair.challenge, "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
    EXPECT_EQ(pair.method, "S256");
}

TEST(PKCE, freshPairsAreRandomAndOfTheirLengths)
{
    const PKCE first;
    const PKCE second;
    // Unpadded base64url takes four characters for three bytes, rounded up: 86 characters carry 64
    // bytes, and 43 carry the 32 bytes of a SHA-256 digest.
    EXPECT_EQ(first.verifier.size(), 86u);
    EXPECT_EQ(first.challenge.size(), 43u);
    EXPECT_TRUE(isBase64URL(first.verifier));
    EXPECT_NE(first.verifier, second.verifier);
    // The challenge depends on the verifier alone, so rebuilding from it gives an equal pair.
    EXPECT_EQ(PKCE(first.verifier), first);

    const std::string state = PKCE::randomURLSafe(24);
    EXPECT_EQ(state.size(), 32u);
    EXPECT_TRUE(isBase64URL(state));
    EXPECT_NE(state, PKCE::randomURLSafe(24));
}

TEST(Base64URL, roundTripsAndDecodesStrictly)
{
    // The lengths 0 to 4 cover each remainder modulo three. The last string gives its length
    // because it ends in a zero byte.
    for (const std::string& bytes :
        {std::string(), std::string("f"), std::string("fo"), std::string("foo"), std::string("\xfb\xff\xfe\x00", 4)}) {
        const std::string text = Base64URL::encode(bytes);
        EXPECT_EQ(text.find('='), std::string::npos);
        EXPECT_EQ(Base64URL::decode(text), bytes) << text;
    }
    EXPECT_EQ(Base64URL::encode("\xfb\xff"), "-_8");
    EXPECT_EQ(Base64URL::decode("Zm8="), "fo");
    // Five characters leave one over, whose six bits cannot make a byte; the others hold a
    // character outside the alphabet.
    for (const char* broken : {"Zm9vY", "Zm 9v", "Zm9v\n", "Zm9v!"}) {
        EXPECT_FALSE(Base64URL::decode(broken).has_value()) << broken;
    }
}

}  // namespace
}  // namespace corvane
