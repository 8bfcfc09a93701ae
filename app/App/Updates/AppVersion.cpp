/*
 * Parses version texts and orders them. parse() reads from left to right: the dotted numbers, then
 * the build metadata, which is checked and cut off, then the pre-release tag split into pieces;
 * any text it can't place makes the whole version invalid. The comparison works on the parsed
 * numbers and pieces, and isNewerVersion() joins the two steps for callers that hold plain texts.
 */
#include "App/Updates/AppVersion.h"

#include "Platform/Ascii.h"

#include <algorithm>

namespace corvane {

namespace {

using Ascii::isDigit;
using Ascii::isLetter;

// A run of digits as a number; none when it is empty or too long to hold.
std::optional<std::uint64_t> number(std::string_view digits)
{
    // Eighteen digits stay below 10^18, well within 64 bits, so the multiplication below can't
    // overflow.
    if (digits.empty() || digits.size() > 18) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (const char c : digits) {
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return value;
}

}  // namespace

std::optional<AppVersion> AppVersion::parse(std::string_view text)
{
    AppVersion version;
    std::size_t position = 0;
    // Each round needs at least one digit, so "", "1." and "1..2" fail in number(). "1.5b2" leaves
    // the loop after 5 with "b2" still to read.
    while (true) {
        const std::size_t start = position;
        while (position < text.size() && isDigit(text[position])) {
            ++position;
        }
        const auto component = number(text.substr(start, position - start));
        if (!component) {
            return std::nullopt;
        }
        version.release_.push_back(*component);
        if (position < text.size() && text[position] == '.') {
            ++position;
            continue;
        }
        break;
    }
    // "1.2.0" is kept as 1, 2, and "0.0" as an empty list.
    while (!version.release_.empty() && version.release_.back() == 0) {
        version.release_.pop_back();
    }

    std::string_view rest = text.substr(position);
    // Cut off before the tag is read, so that dots and hyphens in the metadata don't become tag
    // pieces. "1.2+" is refused, and so is a second '+', which is not among the allowed
    // characters.
    if (const std::size_t plus = rest.find('+'); plus != std::string_view::npos) {
        const std::string_view metadata = rest.substr(plus + 1);
        if (metadata.empty() || !std::all_of(metadata.begin(), metadata.end(), [](char c) {
                return isDigit(c) || isLetter(c) || c == '.' || c == '-';
            })) {
            return std::nullopt;
        }
        rest = rest.substr(0, plus);
    }
    if (rest.empty()) {
        return version;
    }
    // Without a hyphen the tag must begin with a letter: "1.5b2" passes, "1.5_2" does not.
    if (rest.front() == '-') {
        rest.remove_prefix(1);
    } else if (!isLetter(rest.front())) {
        return std::nullopt;
    }
    // Pieces end at '.', '-' and wherever letters meet digits: "rc.1", "rc-1" and "rc1" agree.
    std::size_t index = 0;
    // "rc-1b" gives the pieces "rc", 1 and "b". Numbers are stored as numbers, so that rc.10 comes
    // after rc.9.
    while (index < rest.size()) {
        const std::size_t start = index;
        if (isDigit(rest[index])) {
            while (index < rest.size() && isDigit(rest[index])) {
                ++index;
            }
            const auto value = number(rest.substr(start, index - start));
            if (!value) {
                return std::nullopt;
            }
            version.preRelease_.emplace_back(*value);
        } else if (isLetter(rest[index])) {
            while (index < rest.size() && isLetter(rest[index])) {
                ++index;
            }
            version.preRelease_.emplace_back(Ascii::lowercased(rest.substr(start, index - start)));
        } else {
            return std::nullopt;
        }
        // Takes one separator, which must have something after it: "rc." fails here, and "rc..1"
        // in the next round, where the second dot starts no piece.
        if (index < rest.size() && (rest[index] == '.' || rest[index] == '-')) {
            ++index;
            if (index == rest.size()) {
                return std::nullopt;
            }
        }
    }
    // Catches a lone hyphen, as in "1.2-".
    if (version.preRelease_.empty()) {
        return std::nullopt;
    }
    return version;
}

std::strong_ordering operator<=>(const AppVersion& lhs, const AppVersion& rhs)
{
    // The shorter list is padded with zeros: 1.2 against 1.2.1 compares 0 with 1 in the third
    // place and comes first.
    const std::size_t length = std::max(lhs.release_.size(), rhs.release_.size());
    for (std::size_t index = 0; index < length; ++index) {
        const std::uint64_t left = index < lhs.release_.size() ? lhs.release_[index] : 0;
        const std::uint64_t right = index < rhs.release_.size() ? rhs.release_[index] : 0;
        if (left != right) {
            return left <=> right;
        }
    }
    if (lhs.preRelease_.empty() != rhs.preRelease_.empty()) {
        // A release comes after its pre-releases.
        return lhs.preRelease_.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
    }
    // A number sorts before letters, as the variant's order of alternatives gives.
    return lhs.preRelease_ <=> rhs.preRelease_;
}

bool isNewerVersion(std::string_view candidate, std::string_view current)
{
    const auto newer = AppVersion::parse(candidate);
    const auto installed = AppVersion::parse(current);
    // A text that does not parse, on either side, gives false, as do equal versions: "1.5+7" is
    // not newer than "1.5", but "1.5" is newer than "1.5-rc.1".
    return newer && installed && *newer > *installed;
}

}  // namespace corvane
