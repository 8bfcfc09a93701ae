#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace corvane {

// The token set a Gmail or Microsoft sign-in yields and the keychain keeps for the account.
struct OAuthTokens {
    std::string accessToken;
    // Never empty in a stored set: the code exchange refuses an answer without one.
    std::string refreshToken;
    // Kept to the microsecond, the resolution of the JSON form.
    std::chrono::system_clock::time_point expiresAt;
    // The granted scopes, space-separated, as the provider reported them.
    std::string scope;

    // True when less than 120 s of validity remain at `now`, including every time already past.
    bool needsRefresh(std::chrono::system_clock::time_point now) const;

    // Safe to log: "<dolda>" stands in for both tokens.
    std::string description() const;

    // One JSON object with the keys "accessToken", "refreshToken", "expiresAt" (seconds since
    // 2001-01-01 00:00:00 UTC, with fraction) and "scope"; the keychain item's format.
    std::string toJson() const;
    // All four keys are required with their JSON types. Throws JsonCodingError otherwise or when
    // the text is not JSON; the error's text never holds a token.
    static OAuthTokens fromJson(std::string_view text);

    friend bool operator==(const OAuthTokens&, const OAuthTokens&) = default;
};

}  // namespace corvane

template <>
struct std::hash<corvane::OAuthTokens> {
    std::size_t operator()(const corvane::OAuthTokens& tokens) const noexcept;
};
