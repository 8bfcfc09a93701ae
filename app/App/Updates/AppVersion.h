#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace corvane {

// A version as this build and the update feed write it: dot-separated numbers ("1.4.2"), then
// optionally a pre-release tag, after a hyphen or straight after the numbers ("1.5-rc.1",
// "1.5b2"), then optionally build metadata after "+", which does not take part in comparing.
//
// Missing numbers count as zero (1.2 equals 1.2.0); a pre-release comes before its release
// (1.5b2 < 1.5); tags compare piece by piece, numbers by value, letters without regard to
// ASCII case, a number before letters, and a shorter tag before a longer one it begins.
class AppVersion {
public:
    // None for anything that is not such a version, including an empty text.
    static std::optional<AppVersion> parse(std::string_view text);

    friend std::strong_ordering operator<=>(const AppVersion& lhs, const AppVersion& rhs);
    friend bool operator==(const AppVersion& lhs, const AppVersion& rhs) { return (lhs <=> rhs) == 0; }

private:
    using Identifier = std::variant<std::uint64_t, std::string>;

    // Without trailing zeros.
    std::vector<std::uint64_t> release_;
    // Empty for a release; letters lower-cased.
    std::vector<Identifier> preRelease_;
};

// True when both texts are versions and `candidate` is the later one.
bool isNewerVersion(std::string_view candidate, std::string_view current);

}  // namespace corvane
