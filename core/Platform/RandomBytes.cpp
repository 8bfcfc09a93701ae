/*
 * Checks the size against INT_MAX first because RAND_bytes takes an int, and reports either
 * failure as an exception.
 */
#include "Platform/RandomBytes.h"

#include <openssl/rand.h>

#include <climits>
#include <stdexcept>

namespace corvane {

void fillRandomBytes(std::span<unsigned char> buffer)
{
    if (buffer.size() > static_cast<std::size_t>(INT_MAX)
        || RAND_bytes(buffer.data(), static_cast<int>(buffer.size())) != 1) {
        throw std::runtime_error("random bytes unavailable");
    }
}

}  // namespace corvane
