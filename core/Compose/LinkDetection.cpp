/*
 * Scans UTF-16 text for words that read as web or mail addresses and reports each with its place
 * and its link. find splits the text at spaces, trims punctuation from both ends and passes words
 * of printable ASCII to urlFor. That function recognises the form, adds a missing scheme and
 * leaves the last word to ComposeHTML::link. Nothing is kept between calls, and the results come
 * in text order without overlap.
 */
#include "Compose/LinkDetection.h"

#include "Compose/ComposeHTML.h"

#include <algorithm>
#include <optional>

namespace corvane::LinkDetection {

namespace {

bool isSpace(char16_t c)
{
    // U+FFFC is the character of an inline image, so an address next to a picture ends there.
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\u00A0' || c == u'\u2028' || c == u'\u2029'
        || c == u'\uFFFC';
}

bool isLeadingPunctuation(char16_t c)
{
    return c == u'(' || c == u'<' || c == u'[' || c == u'"' || c == u'\'';
}

bool isTrailingPunctuation(char16_t c)
{
    return c == u'.' || c == u',' || c == u';' || c == u':' || c == u'!' || c == u'?' || c == u')' || c == u'>'
        || c == u']' || c == u'"' || c == u'\'';
}

std::string lowerAscii(std::string_view text)
{
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
        [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return lower;
}

// A dot-separated host of letters, digits and hyphens with at least two labels.
bool isHost(std::string_view host)
{
    if (host.empty() || host.front() == '.' || host.back() == '.' || host.find('.') == std::string_view::npos
        || host.find("..") != std::string_view::npos) {
        return false;
    }
    return std::all_of(host.begin(), host.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
    });
}

bool isMailAddress(std::string_view word)
{
    const auto at = word.find('@');
    // Demands exactly one "@" with something before it; an empty part after it is refused by
    // isHost.
    if (at == std::string_view::npos || at == 0 || word.find('@', at + 1) != std::string_view::npos) {
        return false;
    }
    const std::string_view local = word.substr(0, at);
    const bool localOk = std::all_of(local.begin(), local.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
            || std::string_view("._%+-").find(c) != std::string_view::npos;
    });
    return localOk && isHost(word.substr(at + 1));
}

std::optional<std::string> urlFor(std::string_view word)
{
    const std::string lower = lowerAscii(word);
    std::optional<std::string> url;
    if ((lower.starts_with("http://") && word.size() > 7) || (lower.starts_with("https://") && word.size() > 8)) {
        url = std::string(word);
    } else if (lower.starts_with("mailto:") && isMailAddress(word.substr(7))) {
        url = std::string(word);
    } else if (lower.starts_with("www.")) {
        const std::string_view host = word.substr(0, word.find_first_of("/?#"));
        if (isHost(host) && host.size() > 4 && host.substr(4).find('.') != std::string_view::npos) {
            url = "https://" + std::string(word);
        }
    } else if (isMailAddress(word)) {
        url = "mailto:" + std::string(word);
    }
    return url ? ComposeHTML::link(url) : std::nullopt;
}

}  // namespace

std::vector<Found> find(std::u16string_view text)
{
    std::vector<Found> found;
    std::size_t position = 0;
    while (position < text.size()) {
        while (position < text.size() && isSpace(text[position])) {
            ++position;
        }
        std::size_t end = position;
        while (end < text.size() && !isSpace(text[end])) {
            ++end;
        }
        std::size_t start = position;
        std::size_t stop = end;
        // Set before the early exits below, so each of them goes on with the next word instead of
        // repeating this one.
        position = end;
        while (start < stop && isLeadingPunctuation(text[start])) {
            ++start;
        }
        while (stop > start && isTrailingPunctuation(text[stop - 1])) {
            --stop;
        }
        if (start == stop) {
            continue;
        }
        const std::u16string_view word = text.substr(start, stop - start);
        // Past this test each code unit fits in one byte, so the cast below loses nothing.
        if (std::any_of(word.begin(), word.end(), [](char16_t c) { return c < 0x21 || c > 0x7e; })) {
            continue;
        }
        std::string ascii;
        for (const char16_t c : word) {
            ascii += static_cast<char>(c);
        }
        if (auto url = urlFor(ascii)) {
            found.push_back({start, stop - start, std::move(*url)});
        }
    }
    return found;
}

}  // namespace corvane::LinkDetection
