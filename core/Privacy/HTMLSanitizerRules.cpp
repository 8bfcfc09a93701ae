#include "HTML/HTMLNode.h"
#include "Platform/Ascii.h"
#include "Platform/TextSegments.h"
#include "Platform/Unicode.h"
#include "Privacy/HTMLSanitizer.h"
#include "Privacy/LinkChecker.h"
#include "Privacy/PrivacyText.h"
#include "Privacy/TrackerDetector.h"
#include "Privacy/WebHost.h"

#include <algorithm>
#include <array>
#include <unordered_set>

namespace corvane::HTMLSanitizer {

namespace {

constexpr std::array<std::string_view, 7> dangerousPrefixes{
    "javascript:", "vbscript:", "data:text", "data:application", "data:image/svg", "livescript:", "mocha:"};

constexpr std::size_t longestDangerousPrefix = std::max_element(dangerousPrefixes.begin(), dangerousPrefixes.end(),
    [](std::string_view a, std::string_view b) { return a.size() < b.size(); })->size();

const std::unordered_set<std::string_view>& allowedAttributes()
{
    static const std::unordered_set<std::string_view> names{"href", "src", "alt", "title", "width", "height", "style",
        "class", "id", "align", "valign", "bgcolor", "background", "border", "cellpadding", "cellspacing", "colspan",
        "rowspan", "color", "face", "size", "dir", "lang", "start", "type", "reversed", "span", "headers", "scope",
        "abbr", "nowrap", "hspace", "vspace", "cite", "datetime", "summary", "role", "aria-label", "aria-hidden",
        "name"};
    return names;
}

// (^|;)\s*(background(-color)?|color)\s*: ignoring case: the style attribute sets a colour.
bool declaresColor(std::string_view style)
{
    std::size_t start = 0;
    while (true) {
        std::size_t index = start;
        while (index < style.size() && PrivacyText::isAsciiSpace(style[index])) {
            ++index;
        }
        for (std::string_view property : {"background-color", "background", "color"}) {
            if (!PrivacyText::startsWithIgnoringCase(style.substr(index), property)) {
                continue;
            }
            std::size_t end = index + property.size();
            while (end < style.size() && PrivacyText::isAsciiSpace(style[end])) {
                ++end;
            }
            if (end < style.size() && style[end] == ':') {
                return true;
            }
        }
        const std::size_t semicolon = style.find(';', start);
        if (semicolon == std::string_view::npos) {
            return false;
        }
        start = semicolon + 1;
    }
}

// ^data:image/(png|jpe?g|gif|webp|bmp);base64,[a-z0-9+/=\s]+$ on the lower-cased address.
bool isRasterDataAddress(std::string_view lower)
{
    static constexpr std::string_view prefix = "data:image/";
    if (!lower.starts_with(prefix)) {
        return false;
    }
    lower.remove_prefix(prefix.size());
    bool typed = false;
    for (std::string_view type : {"png", "jpeg", "jpg", "gif", "webp", "bmp"}) {
        if (lower.starts_with(type) && lower.substr(type.size()).starts_with(";base64,")) {
            lower.remove_prefix(type.size() + 8);
            typed = true;
            break;
        }
    }
    if (!typed || lower.empty()) {
        return false;
    }
    return std::all_of(lower.begin(), lower.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/' || c == '='
            || PrivacyText::isAsciiSpace(c);
    });
}

std::string_view trimmedContentId(std::string_view id)
{
    const auto trimmable = [](char c) { return c == '<' || c == '>' || c == ' '; };
    while (!id.empty() && trimmable(id.front())) {
        id.remove_prefix(1);
    }
    while (!id.empty() && trimmable(id.back())) {
        id.remove_suffix(1);
    }
    return id;
}

bool isNameCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

constexpr std::string_view expressionCall = "expression(";

// Dangerous forms of a value with its spaces and controls removed and lower-cased.
bool isDangerousCompactValue(std::string_view compact)
{
    for (std::string_view prefix : dangerousPrefixes) {
        if (compact.starts_with(prefix)) {
            return true;
        }
    }
    return compact.find(expressionCall) != std::string_view::npos;
}

// Spaces and controls are left out of an ASCII value when it is compared.
bool isIgnoredInValue(char c)
{
    return static_cast<unsigned char>(c) <= 0x20 || c == 0x7F;
}

// isDangerousCompactValue for an ASCII value, without compacting all of it: the prefixes need
// only its first compacted characters, and "expression(" ends at one of its parentheses.
bool isDangerousAsciiValue(std::string_view value)
{
    std::array<char, longestDangerousPrefix> head{};
    std::size_t headSize = 0;
    for (std::size_t index = 0; index < value.size() && headSize < head.size(); ++index) {
        if (!isIgnoredInValue(value[index])) {
            head[headSize++] = Ascii::toLower(value[index]);
        }
    }
    for (std::string_view prefix : dangerousPrefixes) {
        if (std::string_view(head.data(), headSize).starts_with(prefix)) {
            return true;
        }
    }
    constexpr std::string_view name = expressionCall.substr(0, expressionCall.size() - 1);
    for (std::size_t open = value.find('('); open != std::string_view::npos; open = value.find('(', open + 1)) {
        // Read "expression" backwards from the parenthesis, past what compacting leaves out.
        std::size_t at = open;
        std::size_t matched = 0;
        while (matched < name.size() && at > 0) {
            const char c = value[--at];
            if (isIgnoredInValue(c)) {
                continue;
            }
            if (Ascii::toLower(c) != name[name.size() - 1 - matched]) {
                break;
            }
            ++matched;
        }
        if (matched == name.size()) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool isContentIdCharacter(char32_t scalar)
{
    return Unicode::isAlphanumeric(scalar) || scalar == '.' || scalar == '-' || scalar == '_' || scalar == '@'
        || scalar == '$';
}

std::string encodeContentId(std::string_view contentId)
{
    return PercentEncoding::encode(contentId, isContentIdCharacter);
}

std::string renameReservedNames(std::string_view text)
{
    std::string result(text);
    for (std::size_t index = 0; index + 3 <= result.size(); ++index) {
        if (Ascii::toLower(result[index]) == 'c' && Ascii::toLower(result[index + 1]) == 'v' && result[index + 2] == '-'
            && (index == 0 || !isNameCharacter(text[index - 1]))) {
            result[index + 2] = '_';
        }
    }
    return result;
}

bool isDangerousValue(std::string_view value)
{
    // Every dangerous form holds a colon (a scheme) or an opening parenthesis (expression). One
    // pass looks for them and for bytes outside ASCII.
    bool marked = false;
    bool ascii = true;
    for (char c : value) {
        marked = marked || c == ':' || c == '(';
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    }
    if (!marked) {
        return false;
    }
    if (ascii) {
        return isDangerousAsciiValue(value);
    }
    // Lower-casing outside ASCII can change lengths and yield ASCII letters, so this form is
    // compacted as a whole.
    std::u32string scalars = Unicode::scalars(value);
    std::erase_if(
        scalars, [](char32_t c) { return Unicode::isWhitespaceOrNewline(c) || Unicode::isControlOrFormat(c); });
    return isDangerousCompactValue(Unicode::lowercasedOrAscii(Unicode::utf8(scalars)));
}

std::optional<ParsedURL> remoteURL(std::string_view text)
{
    std::string address = PrivacyText::trimmed(text);
    if (address.starts_with("//")) {
        address.insert(0, "https:");
    }
    auto url = LinkChecker::safeURL(address);
    if (!url) {
        return std::nullopt;
    }
    const std::string scheme = Ascii::lowercased(url->scheme);
    if (scheme != "http" && scheme != "https") {
        return std::nullopt;
    }
    return url;
}

std::optional<std::string> rewriteResource(std::string_view address, State& state)
{
    const std::string trimmed = PrivacyText::trimmed(address);
    const std::string lower = Ascii::lowercased(trimmed);
    std::string id;
    if (lower.starts_with("cid:")) {
        id = std::string(trimmedContentId(std::string_view(trimmed).substr(4)));
    } else if (lower.starts_with(std::string(cidScheme) + ":")) {
        // Our own address for a part, as a sanitised document holds it: sanitising that document
        // again must keep its inline images.
        const std::string_view encoded = std::string_view(trimmed).substr(cidScheme.size() + 1);
        const std::string decoded = PercentEncoding::decode(encoded).value_or(std::string(encoded));
        id = std::string(trimmedContentId(decoded));
    } else if (isRasterDataAddress(lower)) {
        return trimmed;
    } else {
        auto url = remoteURL(trimmed);
        if (!url) {
            return std::nullopt;
        }
        if (state.allowRemoteImages) {
            return std::move(url->text);
        }
        ++state.remoteBlocked;
        return std::nullopt;
    }
    if (id.empty()) {
        return std::nullopt;
    }
    std::string rewritten = std::string(cidScheme) + ":" + encodeContentId(id);
    state.contentIds.insert(std::move(id));
    return rewritten;
}

void sanitizeAttributes(HTMLNode& element, State& state)
{
    const std::string& tag = element.name();
    std::vector<HTMLAttribute>& attributes = element.attributes();
    // Kept attributes are moved to the front in their order; the rest is cut off at the end.
    std::size_t kept = 0;
    for (std::size_t index = 0; index < attributes.size(); ++index) {
        HTMLAttribute& attribute = attributes[index];
        const std::string name = Ascii::lowercased(attribute.name);
        const auto allowed = allowedAttributes().find(name);
        if (allowed == allowedAttributes().end() || isDangerousValue(attribute.value)) {
            continue;
        }
        if (name == "style") {
            std::string css = sanitizeCSS(attribute.value, state, true);
            if (declaresColor(attribute.value)) {
                state.explicitColors = true;
            }
            if (css.empty()) {
                continue;
            }
            attribute.value = std::move(css);
        } else if (name == "background") {
            auto rewritten = rewriteResource(attribute.value, state);
            if (!rewritten) {
                continue;
            }
            attribute.value = std::move(*rewritten);
        } else if (name == "bgcolor" || name == "color") {
            state.explicitColors = true;
        } else if (name == "href" && tag != "a" && tag != "area") {
            continue;
        } else if (name == "src" && tag != "img" && tag != "image") {
            continue;
        } else if (name == "id" || name == "class") {
            attribute.value = renameReservedNames(attribute.value);
        }
        if (attribute.name != *allowed) {
            attribute.name = std::string(*allowed);
        }
        if (kept != index) {
            attributes[kept] = std::move(attribute);
        }
        ++kept;
    }
    attributes.erase(attributes.begin() + static_cast<std::ptrdiff_t>(kept), attributes.end());
}

bool sanitizeImage(HTMLNode& element, State& state)
{
    const std::string source = PrivacyText::trimmed(element.attributeOrEmpty("src"));
    const std::optional<ParsedURL> remote = remoteURL(source);
    // Inline parts, data addresses and unusable addresses are never tracker candidates.
    if (remote || source.empty()) {
        const bool tracker = TrackerDetector::isTracker(remote ? &*remote : nullptr, element.attributeOrEmpty("width"),
            element.attributeOrEmpty("height"), element.attributeOrEmpty("style"));
        if (tracker && remote) {
            ++state.trackersBlocked;
            if (remote->host && !remote->host->empty()) {
                state.trackerHosts.push_back(Unicode::lowercasedOrAscii(*remote->host));
            }
            element.remove();
            return false;
        }
    }
    // The attributes go first: they drop every marker the message wrote itself, and ours are set
    // afterwards.
    sanitizeAttributes(element, state);
    if (auto rewritten = rewriteResource(source, state)) {
        element.setAttribute("src", std::move(*rewritten));
    } else {
        element.removeAttribute("src");
        if (remote) {
            element.setAttribute("data-cv-blocked", "1");
        }
    }
    return true;
}

void sanitizeLink(HTMLNode& element, State& state)
{
    const std::string href = element.attributeOrEmpty("href");
    element.removeAttribute("target");
    if (href.starts_with("#")) {
        return;
    }
    const auto url = href.empty() ? std::nullopt : LinkChecker::safeURL(href);
    if (!url) {
        element.removeAttribute("href");
        return;
    }
    element.setAttribute("href", url->text);
    const auto warning = LinkChecker::check(*url, element.normalizedText());
    if (warning) {
        state.linkWarnings.push_back(*warning);
        element.setAttribute("data-cv-warn", "1");
        element.setAttribute("title", "\xE2\x9A\xA0 " + displayURL(*url));
    } else {
        element.setAttribute("title", displayURL(*url));
    }
}

std::string displayURL(const ParsedURL& url)
{
    // The scheme and the host the engine will use are written out in full and never decoded: a
    // "%2F" in a user name must not turn into a slash that makes the rest read as the host. A
    // user name is only hinted at (the link carries a warning for it).
    std::string head;
    std::string_view rest = url.text;
    // A host outside the web schemes is decoded as written, marks and breaks included.
    auto host = url.host ? WebHost::resolved(*url.host) : std::nullopt;
    if (host) {
        host = PrivacyText::withoutControlOrFormat(*host);
    }
    const std::size_t slashes = url.text.find("//");
    if (host && slashes != std::string::npos) {
        head = url.scheme + "://" + (url.userInfo ? "\xE2\x80\xA6@" : "");
        head += host->find(':') == std::string::npos ? *host : "[" + *host + "]";
        if (!url.port.empty()) {
            head += ":" + url.port;
        }
        rest.remove_prefix(std::min(rest.size(), rest.find_first_of("/?#", slashes + 2)));
    }
    // Decoding can bring back direction marks and line breaks that safeURL removed.
    const std::string text
        = head + PrivacyText::withoutControlOrFormat(PercentEncoding::decode(rest).value_or(std::string(rest)));
    static constexpr std::size_t limit = 300;
    if (text.size() <= limit) {
        return text;
    }
    const auto characters = TextSegments::graphemes(text);
    const std::size_t kept = std::max(limit, TextSegments::graphemes(head).size());
    if (characters.size() <= kept) {
        return text;
    }
    const auto end = characters[kept - 1].data() + characters[kept - 1].size();
    return std::string(text.data(), static_cast<std::size_t>(end - text.data())) + "\xE2\x80\xA6";
}

}  // namespace corvane::HTMLSanitizer
