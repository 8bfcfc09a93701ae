#include "Platform/TextCodec.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>
#include <unicode/ustring.h>

#include <climits>
#include <memory>
#include <vector>

namespace corvane::TextCodec {

namespace {

struct ConverterCloser {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using ConverterHandle = std::unique_ptr<UConverter, ConverterCloser>;

ConverterHandle openConverter(std::string_view charsetName)
{
    // ICU opens the default converter for an empty name and reads options after a comma
    // ("utf-8,version=1"); neither is a character-set name.
    if (charsetName.empty() || charsetName.find(',') != std::string_view::npos
        || charsetName.find('\0') != std::string_view::npos) {
        return nullptr;
    }
    const std::string name(charsetName);
    UErrorCode status = U_ZERO_ERROR;
    ConverterHandle converter(ucnv_open(name.c_str(), &status));
    if (U_FAILURE(status)) {
        return nullptr;
    }
    // Stop at the first illegal or unmapped sequence, so that a wrong declaration is noticed
    // and the caller can fall back to another character set.
    ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    if (U_FAILURE(status)) {
        return nullptr;
    }
    return converter;
}

}  // namespace

std::optional<std::string> decode(std::string_view bytes, std::string_view charsetName)
{
    ConverterHandle converter = openConverter(charsetName);
    if (!converter) {
        return std::nullopt;
    }
    if (bytes.size() > static_cast<size_t>(INT32_MAX)) {
        return std::nullopt;
    }
    const auto sourceLength = static_cast<int32_t>(bytes.size());

    UErrorCode status = U_ZERO_ERROR;
    const int32_t utf16Length = ucnv_toUChars(converter.get(), nullptr, 0, bytes.data(), sourceLength, &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) {
        return std::nullopt;
    }
    std::vector<UChar> utf16(static_cast<size_t>(utf16Length) + 1);
    status = U_ZERO_ERROR;
    ucnv_toUChars(
        converter.get(), utf16.data(), static_cast<int32_t>(utf16.size()), bytes.data(), sourceLength, &status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }

    // An unpaired surrogate (possible from UTF-16 input) has no UTF-8 form and fails here.
    int32_t utf8Length = 0;
    status = U_ZERO_ERROR;
    u_strToUTF8(nullptr, 0, &utf8Length, utf16.data(), utf16Length, &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) {
        return std::nullopt;
    }
    std::string result(static_cast<size_t>(utf8Length), '\0');
    status = U_ZERO_ERROR;
    u_strToUTF8(result.data(), utf8Length + 1, nullptr, utf16.data(), utf16Length, &status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    return result;
}

}  // namespace corvane::TextCodec
