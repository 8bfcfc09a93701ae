/*
 * Copies text byte by byte and judges each run of control characters as a whole, leaving at most
 * one space in its place.
 */
#include "Compose/HeaderText.h"

namespace corvane::HeaderText {

namespace {

bool isControl(char c)
{
    // Where char is signed, a UTF-8 byte such as 0xC3 is negative and would count as a control
    // character without the cast.
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
}

// Tab, line feed, vertical tab, form feed and carriage return.
bool separatesWords(char c)
{
    return c == '\t' || (c >= '\n' && c <= '\r');
}

}  // namespace

std::string singleLine(std::string_view text)
{
    std::string result;
    result.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        if (!isControl(text[at])) {
            result += text[at++];
            continue;
        }
        bool separates = false;
        const bool atStart = at == 0;
        while (at < text.size() && isControl(text[at])) {
            separates = separates || separatesWords(text[at]);
            ++at;
        }
        // "a\r\n\tb" gives "a b", while "\na" and "a\n" both give "a".
        if (separates && !atStart && at < text.size()) {
            result += ' ';
        }
    }
    return result;
}

}  // namespace corvane::HeaderText
