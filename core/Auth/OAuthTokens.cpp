/*
 * Converts a token set to and from its stored JSON, decides when it is due for refresh, and gives
 * it a printable text and a hash. toJson and fromJson must agree on the four member names and on
 * expiresAt as seconds from the reference date. Reading is strict: a missing, mistyped or
 * out-of-range member throws a JsonCodingError whose text names the member but not its value,
 * because the value may be a secret.
 */
#include "Auth/OAuthTokens.h"

#include "Platform/Hash.h"

#include "Coding/JsonCodingError.h"
#include "Coding/StoredForms.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <ctime>

namespace corvane {

namespace {

using nlohmann::json;
using TimePoint = std::chrono::system_clock::time_point;

// The result refers into `object` and must not outlive it. A JSON null counts as present here and
// fails later in the caller's type check.
const json& requiredMember(const json& object, const char* key)
{
    const auto member = object.find(key);
    if (member == object.end()) {
        throw JsonCodingError(JsonCodingError::Reason::missingMember, std::string("OAuthTokens: missing ") + key);
    }
    return *member;
}

// Only the key is named: the value may be a token.
std::string requiredString(const json& object, const char* key)
{
    const json& value = requiredMember(object, key);
    if (!value.is_string()) {
        throw JsonCodingError(
            JsonCodingError::Reason::typeMismatch, std::string("OAuthTokens: ") + key + " is not a string");
    }
    return value.get<std::string>();
}

TimePoint requiredDate(const json& object, const char* key)
{
    const json& value = requiredMember(object, key);
    if (!value.is_number()) {
        throw JsonCodingError(
            JsonCodingError::Reason::typeMismatch, std::string("OAuthTokens: ") + key + " is not a number");
    }
    // The keychain form counts from 2001-01-01, not the Unix epoch.
    const auto date = StoredForms::dateFromReferenceSeconds(value.get<double>());
    if (!date) {
        throw JsonCodingError(
            JsonCodingError::Reason::invalidValue, std::string("OAuthTokens: ") + key + " out of range");
    }
    return *date;
}

// "2001-01-01 00:00:00 +0000", the platform's default text of a point in time.
std::string utcText(TimePoint time)
{
    // Flooring rounds a time before 1970 down as well, so half a second before the epoch shows
    // 23:59:59 of the previous day.
    const std::time_t seconds = std::chrono::system_clock::to_time_t(std::chrono::floor<std::chrono::seconds>(time));
    std::tm parts{};
    // Fills the local `parts`, whereas gmtime may share one static buffer between threads.
    gmtime_r(&seconds, &parts);
    char buffer[40];
    const std::size_t length = std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S +0000", &parts);
    return std::string(buffer, length);
}

}  // namespace

bool OAuthTokens::needsRefresh(TimePoint now) const
{
    // True with 119 seconds left and for a time already past, false at exactly 120. The margin
    // leaves a request time to arrive before its token expires.
    return expiresAt - now < std::chrono::seconds(120);
}

std::string OAuthTokens::description() const
{
    // A fixed marker stands where the tokens would be; only the expiry and scope are shown.
    return "OAuthTokens(<dolda>, expiresAt: " + utcText(expiresAt) + ", scope: " + scope + ")";
}

std::string OAuthTokens::toJson() const
{
    const json object{{"accessToken", accessToken}, {"refreshToken", refreshToken},
        {"expiresAt", StoredForms::secondsSinceReferenceDate(expiresAt)}, {"scope", scope}};
    try {
        return object.dump();
    } catch (const json::type_error&) {
        // The library's message quotes the offending byte; ours names no content.
        throw JsonCodingError(JsonCodingError::Reason::invalidUtf8, "OAuthTokens: a text is not valid UTF-8");
    }
}

OAuthTokens OAuthTokens::fromJson(std::string_view text)
{
    // Without exceptions from the parser, so that no part of the text reaches an error message.
    const json object = json::parse(text, nullptr, false);
    if (object.is_discarded()) {
        throw JsonCodingError(JsonCodingError::Reason::malformedText, "OAuthTokens: not JSON");
    }
    if (!object.is_object()) {
        throw JsonCodingError(JsonCodingError::Reason::typeMismatch, "OAuthTokens: not an object");
    }
    return OAuthTokens{requiredString(object, "accessToken"), requiredString(object, "refreshToken"),
        requiredDate(object, "expiresAt"), requiredString(object, "scope")};
}

}  // namespace corvane

std::size_t std::hash<corvane::OAuthTokens>::operator()(const corvane::OAuthTokens& tokens) const noexcept
{
    std::size_t seed = 0;
    corvane::hashCombineValue<std::string>(seed, tokens.accessToken);
    corvane::hashCombineValue<std::string>(seed, tokens.refreshToken);
    // Hashes the raw tick count, so two times that differ by less than a second still feed in
    // different values.
    corvane::hashCombineValue<std::chrono::system_clock::rep>(seed, tokens.expiresAt.time_since_epoch().count());
    corvane::hashCombineValue<std::string>(seed, tokens.scope);
    return seed;
}
