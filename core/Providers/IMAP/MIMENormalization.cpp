#include "Providers/IMAP/MIMENormalization.h"

#include "MIME/MIME.h"
#include "Platform/Ascii.h"

#include <optional>
#include <vector>

namespace corvane::MIMENormalization {

namespace {

std::string_view withoutLineBreak(std::string_view line)
{
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
        line.remove_suffix(1);
    }
    return line;
}

std::string_view trimmedBlanks(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// The ";"-separated pieces of a field value, split outside double quotes; the first is the type.
std::vector<std::string_view> pieces(std::string_view value)
{
    std::vector<std::string_view> result;
    bool insideQuotes = false;
    std::size_t start = 0;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (insideQuotes && value[i] == '\\') {
            ++i;
        } else if (value[i] == '"') {
            insideQuotes = !insideQuotes;
        } else if (value[i] == ';' && !insideQuotes) {
            result.push_back(trimmedBlanks(value.substr(start, i - start)));
            start = i + 1;
        }
    }
    result.push_back(trimmedBlanks(value.substr(start)));
    return result;
}

std::string unquoted(std::string_view value)
{
    if (value.size() < 2 || value.front() != '"' || value.back() != '"') {
        return std::string(value);
    }
    std::string result;
    for (std::size_t i = 1; i + 1 < value.size(); ++i) {
        if (value[i] == '\\' && i + 2 < value.size()) {
            ++i;
        }
        result += value[i];
    }
    return result;
}

// The Content-Type value with its RFC 2231 boundary made plain; nothing when it has none or the
// boundary cannot be written as a quoted string.
std::optional<std::string> plainBoundary(std::string_view value)
{
    const std::vector<std::string_view> parts = pieces(value);
    std::vector<MIME::HeaderParameter> parameters;
    std::string kept(parts.front());
    bool extended = false;
    for (std::size_t i = 1; i < parts.size(); ++i) {
        const std::size_t equals = parts[i].find('=');
        if (equals == std::string_view::npos) {
            continue;
        }
        const std::string_view name = trimmedBlanks(parts[i].substr(0, equals));
        if (!Ascii::startsWithIgnoringCase(name, "boundary")) {
            kept += "; ";
            kept += parts[i];
            continue;
        }
        extended = extended || Ascii::startsWithIgnoringCase(name, "boundary*");
        parameters.push_back({std::string(name), unquoted(trimmedBlanks(parts[i].substr(equals + 1)))});
    }
    if (!extended) {
        return std::nullopt;
    }
    const std::optional<std::string> boundary = MIME::parameterValue(parameters, "boundary");
    // RFC 2046 section 5.1.1: at most 70 characters, none that would need escaping.
    if (!boundary || boundary->empty() || boundary->size() > 70
        || boundary->find_first_of("\"\\\r\n") != std::string::npos) {
        return std::nullopt;
    }
    return kept + "; boundary=\"" + *boundary + "\"";
}

// Whether any "boundary*" parameter, in any case, may stand in the message.
bool mayHoldExtendedBoundary(std::string_view message)
{
    constexpr std::string_view name = "boundary";
    for (std::size_t star = message.find('*', name.size()); star != std::string_view::npos;
         star = message.find('*', star + 1)) {
        if (Ascii::equalsIgnoringCase(message.substr(star - name.size(), name.size()), name)) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::optional<std::string> normalized(std::string_view message)
{
    // Nearly every message needs neither rewrite, and is not copied.
    if (!message.starts_with("From ") && !mayHoldExtendedBoundary(message)) {
        return std::nullopt;
    }
    std::string result;
    result.reserve(message.size());
    std::size_t position = 0;
    // An mbox separator line: "From " and no colon before the first space, unlike any field.
    if (message.starts_with("From ") && !trimmedBlanks(message.substr(5, 64)).starts_with(':')) {
        const std::size_t end = message.find('\n');
        position = end == std::string_view::npos ? message.size() : end + 1;
    }

    // Header blocks start the message and follow a line that may be a delimiter ("--…"), and
    // end at a blank line; only there is a Content-Type field rewritten.
    bool inHeaders = true;
    while (position < message.size()) {
        std::size_t end = message.find('\n', position);
        end = end == std::string_view::npos ? message.size() : end + 1;
        std::string_view line = message.substr(position, end - position);
        position = end;
        if (withoutLineBreak(line).empty()) {
            inHeaders = false;
            result += line;
            continue;
        }
        if (!inHeaders || !Ascii::startsWithIgnoringCase(line, "content-type:")) {
            inHeaders = inHeaders || line.starts_with("--");
            result += line;
            continue;
        }
        // The field with its continuation lines.
        std::string value(withoutLineBreak(line.substr(13)));
        std::string original(line);
        while (position < message.size() && (message[position] == ' ' || message[position] == '\t')) {
            end = message.find('\n', position);
            end = end == std::string_view::npos ? message.size() : end + 1;
            const std::string_view continuation = message.substr(position, end - position);
            value += withoutLineBreak(continuation);
            original += continuation;
            position = end;
        }
        if (const auto rewritten = plainBoundary(value)) {
            result += "Content-Type: " + *rewritten + (line.ends_with("\r\n") ? "\r\n" : "\n");
        } else {
            result += original;
        }
    }
    if (result == message) {
        return std::nullopt;
    }
    return result;
}

}  // namespace corvane::MIMENormalization
