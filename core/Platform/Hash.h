#pragma once

#include <cstddef>
#include <functional>

namespace corvane {

// Mixes one more value into a running hash (the boost::hash_combine recipe with the 64-bit
// golden-ratio constant), so that equal field sequences give equal hashes and the order counts.
inline void hashCombine(std::size_t& seed, std::size_t value) noexcept
{
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

template <class Value>
void hashCombineValue(std::size_t& seed, const Value& value) noexcept
{
    hashCombine(seed, std::hash<Value>{}(value));
}

}  // namespace corvane
