#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The remote id of an IMAP message: "UIDVALIDITY:UID:path", both numbers in plain decimal and the
// path exactly as the server lists it (modified UTF-7, the server's delimiter). The path comes last
// and is taken whole, so it may hold colons. The store rewrites these ids when a folder is renamed
// or moved, and the queue reads the folder from them, so the form sits below both; IMAPMapping
// offers the same functions to the engine. Pure; any thread.
namespace corvane::IMAPRemoteId {

struct ParsedRemoteId {
    std::string path;
    std::uint32_t uidValidity = 0;
    std::uint32_t uid = 0;

    friend bool operator==(const ParsedRemoteId&, const ParsedRemoteId&) = default;
};

std::string remoteId(std::string_view path, std::uint32_t uidValidity, std::uint32_t uid);

// Nothing unless the text has two colons and both numbers are non-empty runs of decimal digits that
// fit in 32 bits unsigned; the path after the second colon may be empty or hold colons.
std::optional<ParsedRemoteId> parse(std::string_view remoteId);

}  // namespace corvane::IMAPRemoteId
