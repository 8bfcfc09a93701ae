/*
 * Writes a form body by walking each value one UTF-8 character at a time and keeping or escaping
 * that character whole. Keys are copied as they stand, so callers must pass keys that need no
 * escaping.
 */
#include "Auth/FormEncoding.h"

#include "Platform/Unicode.h"

#include <string_view>

namespace corvane::FormEncoding {

namespace {

// Each byte gives three characters: 0x20 becomes %20. The cast to unsigned keeps a byte such as
// 0xc3 from being shifted as a negative number.
void appendEscaped(std::string& out, std::string_view bytes)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        out += '%';
        out += digits[byte >> 4];
        out += digits[byte & 0x0f];
    }
}

// The byte length of the UTF-8 sequence a lead byte announces; 0 for a byte that leads none.
std::size_t sequenceLength(unsigned char lead)
{
    if (lead < 0x80) {
        return 1;
    }
    // 0xc0 and 0xc1 could only begin overlong forms, so they lead nothing.
    if (lead >= 0xc2 && lead <= 0xdf) {
        return 2;
    }
    if (lead >= 0xe0 && lead <= 0xef) {
        return 3;
    }
    if (lead >= 0xf0 && lead <= 0xf4) {
        return 4;
    }
    return 0;
}

std::string percentEncoded(std::string_view value)
{
    std::string out;
    out.reserve(value.size());
    std::size_t index = 0;
    while (index < value.size()) {
        const char c = value[index];
        if (c == '-' || c == '.' || c == '_' || c == '~') {
            out += c;
            ++index;
            continue;
        }
        const std::size_t length = sequenceLength(static_cast<unsigned char>(c));
        const std::string_view sequence = value.substr(index, length == 0 ? 1 : length);
        // A sequence cut off by the end of the value is shorter than announced. Only its lead byte
        // is escaped, so the scan resumes at the next byte and a valid character there is still
        // recognised.
        if (length == 0 || sequence.size() != length || !Unicode::isValidUtf8(sequence)) {
            appendEscaped(out, value.substr(index, 1));
            ++index;
            continue;
        }
        if (Unicode::isAlphanumeric(Unicode::scalars(sequence).front())) {
            out += sequence;
        } else {
            appendEscaped(out, sequence);
        }
        index += length;
    }
    return out;
}

}  // namespace

std::string encode(const std::map<std::string, std::string>& form)
{
    std::string body;
    for (const auto& [key, value] : form) {
        if (!body.empty()) {
            body += '&';
        }
        body += key;
        body += '=';
        body += percentEncoded(value);
    }
    return body;
}

}  // namespace corvane::FormEncoding
