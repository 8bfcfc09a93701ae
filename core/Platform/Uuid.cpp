/*
 * Builds a UUID from 16 random bytes, overwriting six of their bits with fixed ones.
 */
#include "Platform/Uuid.h"

#include "Platform/Crypto.h"

namespace corvane::Uuid {

std::string random()
{
    std::string bytes = Crypto::randomBytes(16);
    // The upper half becomes version 4: 0xAB turns into 0x4B.
    bytes[6] = static_cast<char>((bytes[6] & 0x0f) | 0x40);
    // The top bits become 10, so this digit is 8, 9, a or b.
    bytes[8] = static_cast<char>((bytes[8] & 0x3f) | 0x80);
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(36);
    for (std::size_t index = 0; index < bytes.size(); ++index) {
        // Gives groups of 8, 4, 4, 4 and 12 digits.
        if (index == 4 || index == 6 || index == 8 || index == 10) {
            text += '-';
        }
        const auto value = static_cast<unsigned char>(bytes[index]);
        text += digits[value >> 4];
        text += digits[value & 0x0f];
    }
    return text;
}

}  // namespace corvane::Uuid
