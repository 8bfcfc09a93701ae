#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace corvane {

// Raw bytes, kept apart from text so that a field's type alone says whether it is stored as
// a BLOB or as TEXT.
using Bytes = std::vector<std::byte>;

inline Bytes toBytes(std::string_view text)
{
    const auto* first = reinterpret_cast<const std::byte*>(text.data());
    return Bytes(first, first + text.size());
}

// Borrows from bytes; valid while bytes is neither changed nor destroyed.
inline std::string_view asStringView(const Bytes& bytes)
{
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace corvane
