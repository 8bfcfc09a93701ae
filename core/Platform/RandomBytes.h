#pragma once

#include <cstddef>
#include <span>

namespace corvane {

// Fills the buffer from the system's cryptographically secure generator. Throws
// std::runtime_error when it has no bytes to give.
void fillRandomBytes(std::span<unsigned char> buffer);

}  // namespace corvane
