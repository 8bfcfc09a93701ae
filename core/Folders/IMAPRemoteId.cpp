/*
 * Joins and splits the text form of a message's remote id. parse cuts at the first two colons
 * only, so "7:42:a:b" gives 7, 42 and the path "a:b".
 */
#include "Folders/IMAPRemoteId.h"

#include <charconv>

namespace corvane::IMAPRemoteId {

namespace {

// Leading zeros are accepted, so "007" reads as 7 and remoteId would write it back shorter. A
// number above 4294967295 makes from_chars report an error and yields nothing.
std::optional<std::uint32_t> decimalUInt32(std::string_view text)
{
    if (text.empty()) {
        return std::nullopt;
    }
    for (char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
    }
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

std::string remoteId(std::string_view path, std::uint32_t uidValidity, std::uint32_t uid)
{
    return std::to_string(uidValidity) + ":" + std::to_string(uid) + ":" + std::string(path);
}

std::optional<ParsedRemoteId> parse(std::string_view remoteId)
{
    const auto first = remoteId.find(':');
    if (first == std::string_view::npos) {
        return std::nullopt;
    }
    const auto second = remoteId.find(':', first + 1);
    if (second == std::string_view::npos) {
        return std::nullopt;
    }
    const auto uidValidity = decimalUInt32(remoteId.substr(0, first));
    const auto uid = decimalUInt32(remoteId.substr(first + 1, second - first - 1));
    if (!uidValidity || !uid) {
        return std::nullopt;
    }
    return ParsedRemoteId{std::string(remoteId.substr(second + 1)), *uidValidity, *uid};
}

}  // namespace corvane::IMAPRemoteId
