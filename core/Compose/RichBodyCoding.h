#pragma once

#include "Compose/RichBody.h"
#include "CoreModel/Bytes.h"

#include <cstddef>
#include <optional>

namespace corvane::RichBodyCoding {

// The stored form of a rich body (the draft's bodyRich column): a versioned JSON document with
// the images' bytes in base64. Stored bodies are read as outside input: only this version's
// fields, each of its own type, within the limits below; anything else reads as no body, and the
// draft then opens with its plain text.
inline constexpr int version = 1;
inline constexpr std::size_t maxStoredBytes = 64 * 1024 * 1024;
inline constexpr std::size_t maxParagraphs = 200'000;
inline constexpr std::size_t maxRuns = 1'000'000;
inline constexpr std::size_t maxNameBytes = 1024;

// None for a body beyond the limits.
std::optional<Bytes> archive(const RichBody& body);
// None for no bytes and for bytes that are not a body of this version within the limits.
std::optional<RichBody> unarchive(const std::optional<Bytes>& stored);

}  // namespace corvane::RichBodyCoding
