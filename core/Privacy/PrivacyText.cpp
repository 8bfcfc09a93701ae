#include "Privacy/PrivacyText.h"

#include "Platform/Unicode.h"

#include <algorithm>

namespace corvane::PrivacyText {

namespace {

bool isAscii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

std::string withoutControlOrFormat(std::string_view utf8)
{
    if (isAscii(utf8)) {
        std::string result;
        result.reserve(utf8.size());
        for (char c : utf8) {
            if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) {
                result.push_back(c);
            }
        }
        return result;
    }
    std::u32string scalars = Unicode::scalars(utf8);
    std::erase_if(scalars, [](char32_t scalar) { return Unicode::isControlOrFormat(scalar); });
    return Unicode::utf8(scalars);
}

std::string trimmed(std::string_view utf8)
{
    if (isAscii(utf8)) {
        while (!utf8.empty() && isAsciiSpace(utf8.front())) {
            utf8.remove_prefix(1);
        }
        while (!utf8.empty() && isAsciiSpace(utf8.back())) {
            utf8.remove_suffix(1);
        }
        return std::string(utf8);
    }
    return Unicode::trimmed(utf8);
}

std::size_t findIgnoringCase(std::string_view text, std::string_view needle, std::size_t from)
{
    if (needle.empty()) {
        return from <= text.size() ? from : std::string_view::npos;
    }
    const char first = needle.front();
    const char firstUpper = first >= 'a' && first <= 'z' ? static_cast<char>(first - 'a' + 'A') : first;
    const char candidates[3] = {first, firstUpper, '\0'};
    for (std::size_t index = text.find_first_of(std::string_view(candidates, 2), from);
         index != std::string_view::npos && index + needle.size() <= text.size();
         index = text.find_first_of(std::string_view(candidates, 2), index + 1)) {
        if (startsWithIgnoringCase(text.substr(index), needle)) {
            return index;
        }
    }
    return std::string_view::npos;
}

}  // namespace corvane::PrivacyText
