#include "Platform/Unicode.h"

#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include <vector>

namespace corvane::Unicode {

bool isValidUtf8(std::string_view bytes)
{
    const auto* text = reinterpret_cast<const uint8_t*>(bytes.data());
    const auto length = static_cast<int32_t>(bytes.size());
    int32_t offset = 0;
    while (offset < length) {
        UChar32 c;
        U8_NEXT(text, offset, length, c);
        if (c < 0) {
            return false;
        }
    }
    return true;
}

std::optional<std::string> lowercased(std::string_view utf8)
{
    if (!isValidUtf8(utf8)) {
        return std::nullopt;
    }
    UErrorCode status = U_ZERO_ERROR;
    int32_t utf16Length = 0;
    u_strFromUTF8(nullptr, 0, &utf16Length, utf8.data(), static_cast<int32_t>(utf8.size()), &status);
    status = U_ZERO_ERROR;
    std::vector<UChar> utf16(static_cast<size_t>(utf16Length) + 1);
    u_strFromUTF8(utf16.data(), static_cast<int32_t>(utf16.size()), nullptr, utf8.data(),
                  static_cast<int32_t>(utf8.size()), &status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }

    // Lower-casing can grow the text (İ becomes two code units), so measure first.
    status = U_ZERO_ERROR;
    const int32_t lowerLength = u_strToLower(nullptr, 0, utf16.data(), utf16Length, "", &status);
    std::vector<UChar> lower(static_cast<size_t>(lowerLength) + 1);
    status = U_ZERO_ERROR;
    u_strToLower(lower.data(), static_cast<int32_t>(lower.size()), utf16.data(), utf16Length, "", &status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }

    int32_t resultLength = 0;
    status = U_ZERO_ERROR;
    u_strToUTF8(nullptr, 0, &resultLength, lower.data(), lowerLength, &status);
    std::string result(static_cast<size_t>(resultLength), '\0');
    status = U_ZERO_ERROR;
    u_strToUTF8(result.data(), resultLength + 1, nullptr, lower.data(), lowerLength, &status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    return result;
}

}  // namespace corvane::Unicode
