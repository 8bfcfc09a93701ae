/*
 * Turns a link warning into JSON and back, and hashes it for use in unordered containers. toJSON
 * and fromJSON must agree on the key names and on the optional "shownHost".
 */
#include "Privacy/LinkWarning.h"

#include <nlohmann/json.hpp>

#include <functional>

namespace corvane {

nlohmann::json LinkWarning::toJSON() const
{
    nlohmann::json json{
        {"reason", std::string(toString(reason))},
        {"url", url},
        {"actualHost", actualHost},
    };
    // The key is left out rather than written as null; fromJSON accepts both forms as no shown
    // host.
    if (shownHost) {
        json["shownHost"] = *shownHost;
    }
    return json;
}

LinkWarning LinkWarning::fromJSON(const nlohmann::json& json)
{
    LinkWarning warning;
    const auto reason = enumFromString<Reason>(json.at("reason").get<std::string>());
    // Without this check an unknown reason would have no value to assign; throwing keeps it from
    // passing as the default textMismatch.
    if (!reason) {
        throw nlohmann::json::other_error::create(501, "unknown link warning reason", &json);
    }
    warning.reason = *reason;
    warning.url = json.at("url").get<std::string>();
    warning.actualHost = json.at("actualHost").get<std::string>();
    if (const auto shown = json.find("shownHost"); shown != json.end() && !shown->is_null()) {
        warning.shownHost = shown->get<std::string>();
    }
    return warning;
}

}  // namespace corvane

// Covers the same four fields that the defaulted equality compares, so equal warnings hash alike.
std::size_t std::hash<corvane::LinkWarning>::operator()(const corvane::LinkWarning& warning) const noexcept
{
    std::size_t seed = std::hash<int>()(static_cast<int>(warning.reason));
    const auto mix = [&seed](std::size_t value) { seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); };
    mix(std::hash<std::string>()(warning.url));
    mix(std::hash<std::string>()(warning.actualHost));
    // A missing host mixes in 0; mixing depends on the order of the fields, as each step works on
    // the seed left by the one before.
    mix(warning.shownHost ? std::hash<std::string>()(*warning.shownHost) : 0);
    return seed;
}
