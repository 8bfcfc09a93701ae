#include "Platform/TextFolding.h"

#include "Platform/Ascii.h"
#include "Platform/Unicode.h"

#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/utf16.h>


namespace corvane::TextFolding {

namespace {

// A full-width or half-width form becomes its ordinary form (Ａ to A, ｶ to カ).
void appendWidthFolded(std::u32string& out, char32_t scalar, const UNormalizer2* compatibility)
{
    const auto type = u_getIntPropertyValue(static_cast<UChar32>(scalar), UCHAR_DECOMPOSITION_TYPE);
    if (compatibility && (type == U_DT_WIDE || type == U_DT_NARROW)) {
        UChar buffer[8];
        UErrorCode status = U_ZERO_ERROR;
        const int32_t length
            = unorm2_getDecomposition(compatibility, static_cast<UChar32>(scalar), buffer, 8, &status);
        if (U_SUCCESS(status) && length > 0) {
            for (int32_t index = 0; index < length;) {
                UChar32 c;
                U16_NEXT(buffer, index, length, c);
                out.push_back(static_cast<char32_t>(c));
            }
            return;
        }
    }
    out.push_back(scalar);
}

bool isNonspacingMark(char32_t scalar)
{
    return (U_GET_GC_MASK(static_cast<UChar32>(scalar)) & U_GC_MN_MASK) != 0;
}

}  // namespace

std::string folded(std::string_view text)
{
    // Most addresses and subjects are ASCII, which has no marks or width forms to fold.
    if (Ascii::isAscii(text)) {
        return Ascii::lowercased(text);
    }
    const std::string repaired = Unicode::utf8(Unicode::scalars(text));
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* compatibility = unorm2_getNFKDInstance(&status);
    if (U_FAILURE(status)) {
        compatibility = nullptr;
    }

    std::u32string widthFolded;
    for (const char32_t scalar : Unicode::scalars(Unicode::nfd(repaired).value_or(repaired))) {
        appendWidthFolded(widthFolded, scalar, compatibility);
    }
    const std::string ordinary = Unicode::utf8(widthFolded);
    // Case folding may itself yield marks (İ folds to i and a combining dot), so marks go after it.
    const std::string caseless = Unicode::caseFolded(ordinary).value_or(ordinary);
    std::u32string bare = Unicode::scalars(Unicode::nfd(caseless).value_or(caseless));
    std::erase_if(bare, isNonspacingMark);
    const std::string result = Unicode::utf8(bare);
    return Unicode::nfc(result).value_or(result);
}

}  // namespace corvane::TextFolding
