/*
 * Builds the quoted and optional text forms used in stored error codes. The input is decoded to
 * scalars, escaped one by one and encoded back to UTF-8, so multi-byte characters pass through
 * whole.
 */
#include "Providers/TextualForm.h"

#include "Platform/Unicode.h"

#include <cstdio>

namespace corvane::TextualForm {

std::string quoted(std::string_view text)
{
    std::u32string escaped = U"\"";
    for (const char32_t scalar : Unicode::scalars(text)) {
        switch (scalar) {
        case U'"':
            escaped += U"\\\"";
            break;
        case U'\'':
            escaped += U"\\'";
            break;
        case U'\\':
            escaped += U"\\\\";
            break;
        case U'\n':
            escaped += U"\\n";
            break;
        case U'\r':
            escaped += U"\\r";
            break;
        case U'\t':
            escaped += U"\\t";
            break;
        case U'\0':
            escaped += U"\\0";
            break;
        default:
            if (scalar < 0x20 || scalar == 0x7F) {
                char hex[8];
                std::snprintf(hex, sizeof hex, "%X", static_cast<unsigned>(scalar));
                escaped += U"\\u{";
                for (const char* digit = hex; *digit != '\0'; ++digit) {
                    escaped += static_cast<char32_t>(*digit);
                }
                escaped += U'}';
            } else {
                escaped += scalar;
            }
        }
    }
    escaped += U'"';
    return Unicode::utf8(escaped);
}

std::string optionalQuoted(const std::optional<std::string>& text)
{
    // An empty string still counts as present and gives Optional(""), distinct from nil.
    return text ? "Optional(" + TextualForm::quoted(*text) + ")" : std::string("nil");
}

}  // namespace corvane::TextualForm
