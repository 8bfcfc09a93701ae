#pragma once

#include "CoreModel/EnumRawValues.h"

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace corvane {

// A link in received mail that deceives or may deceive, shown in the reader's warning banner.
struct LinkWarning {
    // userInfo: the address carries a user name before its host ("https://bank.example@evil.example/"),
    // which only serves to make it read as another site.
    enum class Reason { textMismatch, punycode, ipAddress, userInfo };

    Reason reason = Reason::textMismatch;
    std::string url;                       // the link's absolute address
    std::string actualHost;                // as the web engine resolves it; for a mail link the decoded address
    std::optional<std::string> shownHost;  // what the link text shows; only for textMismatch

    friend bool operator==(const LinkWarning&, const LinkWarning&) = default;

    // {"reason", "url", "actualHost"[, "shownHost"]}
    nlohmann::json toJSON() const;
    // Throws nlohmann::json::exception on a missing key, a wrong type or an unknown reason.
    static LinkWarning fromJSON(const nlohmann::json& json);
};

template <>
struct EnumRawValues<LinkWarning::Reason> {
    static constexpr std::string_view typeName = "LinkWarning.Reason";
    static constexpr std::array<std::pair<LinkWarning::Reason, std::string_view>, 4> cases{{
        {LinkWarning::Reason::textMismatch, "textMismatch"},
        {LinkWarning::Reason::punycode, "punycode"},
        {LinkWarning::Reason::ipAddress, "ipAddress"},
        {LinkWarning::Reason::userInfo, "userInfo"},
    }};
};

}  // namespace corvane

template <>
struct std::hash<corvane::LinkWarning> {
    std::size_t operator()(const corvane::LinkWarning& warning) const noexcept;
};
