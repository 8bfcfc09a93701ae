/*
 * Builds the HTML document for printing a message. html writes the header block through headerHTML
 * and then takes one of two paths: without a sanitised body it assembles a whole page around the
 * escaped plain text, otherwise it runs embedImages over the sanitised document and inserts the
 * header and its styles there. Text from the message enters the header and the plain page through
 * escape. In the second path the order of insertion matters, both for the string offsets and for
 * the cascade.
 */
#include "Privacy/PrintDocument.h"
#include "Platform/Ascii.h"

#include "Coding/Base64.h"
#include "Platform/Unicode.h"
#include "Privacy/HTMLSanitizer.h"
#include "Privacy/PrivacyText.h"

#include <algorithm>
#include <optional>

namespace corvane::PrintDocument {

namespace {

// The message's CSS can never name this layer: the sanitiser renames every "cv-" name of it.
constexpr std::string_view layerOrder = "<style>@layer cv-print;</style>";

// Among important declarations the cascade is reversed: the layer declared first wins over later
// layers and over unlayered rules. The reset through "all" leaves direction untouched, so that is
// set explicitly. The later rules for h1, table, th and td have higher specificity than the "*"
// reset and so still apply over it.
constexpr std::string_view headerRules
    = "@layer cv-print{"
      "#cv-print-header,#cv-print-header *{all:revert!important;visibility:visible!important;"
      "font-family:-apple-system,Helvetica,sans-serif!important;color:#111!important;background:#fff!important;"
      "text-align:left!important;direction:ltr!important}"
      "#cv-print-header{display:block!important;margin:0 0 14px 0!important;padding:0 0 10px 0!important;"
      "border-bottom:1px solid #bbb!important;font-size:11px!important;line-height:1.4!important}"
      "#cv-print-header h1{font-size:16px!important;font-weight:600!important;margin:0 0 6px 0!important}"
      "#cv-print-header table{border-collapse:collapse!important;width:auto!important}"
      "#cv-print-header th{font-weight:600!important;padding:0 8px 1px 0!important;vertical-align:top!important;"
      "white-space:nowrap!important}"
      "#cv-print-header td{padding:0 0 1px 0!important;overflow-wrap:anywhere!important}}";

// The characters of an encoded content id: what encodeContentId leaves and its escapes.
bool isEncodedIdCharacter(char32_t c)
{
    return HTMLSanitizer::isContentIdCharacter(c) || c == '%';
}

// The length in bytes of the run of encoded-id characters at the start of `text`.
std::size_t encodedIdLength(std::string_view text)
{
    // Advances by whole characters, so the returned length never ends inside a UTF-8 sequence.
    std::size_t length = 0;
    while (length < text.size()) {
        const auto lead = static_cast<unsigned char>(text[length]);
        if (lead < 0x80) {
            if (!isEncodedIdCharacter(lead)) {
                break;
            }
            ++length;
            continue;
        }
        // The lead byte gives the length of the sequence: 0xC3 starts two bytes, 0xE2 three, 0xF0
        // four. At the end of the text substr returns what is left, and the decoding below judges
        // it.
        const std::size_t size = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        const std::u32string scalars = Unicode::scalars(text.substr(length, size));
        // A slice that does not decode to exactly one scalar, or decodes to U+FFFD, ends the run
        // like a character that is not allowed.
        if (scalars.size() != 1 || scalars.front() == 0xFFFD || !isEncodedIdCharacter(scalars.front())) {
            break;
        }
        length += size;
    }
    return length;
}

}  // namespace

std::string_view headerStylesheet()
{
    return headerRules;
}

// Escapes both kinds of quotes as well, so the result also fits inside a quoted attribute, and
// drops NUL characters. Going byte by byte does not harm UTF-8, since the bytes of longer
// sequences are all 0x80 or above and never equal one of these cases.
std::string escape(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '\0':
            break;
        case '"':
            out += "&quot;";
            break;
        case '&':
            out += "&amp;";
            break;
        case '\'':
            out += "&#39;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        default:
            out.push_back(c);
        }
    }
    return out;
}

std::string headerHTML(std::string_view title, const std::vector<Field>& fields)
{
    std::string out = "<div id=\"cv-print-header\"><h1>";
    out += escape(title);
    out += "</h1><table>";
    for (const Field& field : fields) {
        // A field without a value gets no row, so callers may pass fields the message lacks.
        if (field.value.empty()) {
            continue;
        }
        out += "<tr><th>" + escape(field.label) + "</th><td>" + escape(field.value) + "</td></tr>";
    }
    out += "</table></div>";
    return out;
}

// Searches the document as text for the prefix, measures the encoded id behind it and copies the
// document over with prefix and id replaced.
std::string embedImages(std::string_view document, const InlineImages& images)
{
    const std::string prefix = std::string(HTMLSanitizer::cidScheme) + ":";
    if (document.find(prefix) == std::string_view::npos) {
        return std::string(document);
    }
    // Encoded lazily: an image the document never names is never base64-encoded.
    std::map<std::string, const std::pair<const std::string, InlineImage>*> byEncodedId;
    for (const auto& entry : images) {
        // The map holds pointers into `images`, which stay valid for the length of this call. Keys
        // are lower-cased to match ids regardless of case; if two ids differ only in case, emplace
        // keeps the first.
        byEncodedId.emplace(Unicode::lowercasedOrAscii(HTMLSanitizer::encodeContentId(entry.first)), &entry);
    }
    // Remembers the address for each id, so an image used many times is encoded once.
    std::map<std::string, std::string> addresses;
    const auto addressFor = [&](const std::string& encodedId) -> std::string {
        const auto cached = addresses.find(encodedId);
        if (cached != addresses.end()) {
            return cached->second;
        }
        // Stays in place for an unknown id, a type outside rasterTypes and an image over the size
        // limit.
        std::string address = "about:blank";
        if (const auto found = byEncodedId.find(encodedId); found != byEncodedId.end()) {
            const InlineImage& image = found->second->second;
            std::string type = Ascii::lowercased(image.mimeType);
            // "Image/PNG; name=x" becomes "image/png". Since the type must then equal an entry of
            // rasterTypes, nothing else from the message's type reaches the data address.
            type = PrivacyText::trimmed(type.substr(0, type.find(';')));
            const bool raster = std::find(rasterTypes.begin(), rasterTypes.end(), type) != rasterTypes.end();
            if (raster && image.data.size() <= maxInlineImageBytes) {
                address = "data:" + type + ";base64," + Base64::encode(asStringView(image.data));
            }
        }
        return addresses.emplace(encodedId, std::move(address)).first->second;
    };

    std::string out;
    out.reserve(document.size());
    std::size_t copied = 0;
    for (std::size_t at = document.find(prefix); at != std::string_view::npos; at = document.find(prefix, at + 1)) {
        // Skips a prefix that lies inside an id already replaced; otherwise the copy length below
        // would wrap around.
        if (at < copied) {
            continue;
        }
        const std::size_t idStart = at + prefix.size();
        const std::size_t length = encodedIdLength(document.substr(idStart));
        // A prefix without an id stays in the text: `copied` does not move, so the next append
        // takes it along.
        if (length == 0) {
            continue;
        }
        out.append(document.substr(copied, at - copied));
        out.append(addressFor(Unicode::lowercasedOrAscii(document.substr(idStart, length))));
        // With a prefix of 5 bytes at 100 and an id of 12 bytes, copying resumes at 117.
        copied = idStart + length;
    }
    out.append(document.substr(copied));
    return out;
}

std::string html(std::string_view title, const std::vector<Field>& fields, const SanitizedHTML* sanitized,
    std::string_view plainText, const InlineImages& inlineImages)
{
    const std::string header = headerHTML(title, fields);
    if (sanitized == nullptr) {
        std::string out = "<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
                          "<meta http-equiv=\"Content-Security-Policy\" content=\"";
        out += HTMLSanitizer::contentSecurityPolicy(false);
        out += "\"><style>";
        out += headerRules;
        out += "body{margin:0;font:13px -apple-system,Helvetica,sans-serif;color:#111;background:#fff}"
               ".cv-plain{white-space:pre-wrap;overflow-wrap:anywhere;font:12px ui-monospace,Menlo,monospace}"
               "</style></head><body>";
        out += header;
        out += "<div class=\"cv-plain\">";
        // The floods are shortened before escaping, while the text is still plain; the pre-wrap
        // style then keeps its line breaks.
        out += escape(PrivacyText::withoutReplacementFloods(std::string(plainText)));
        out += "</div></body></html>";
        return out;
    }

    // Images are embedded before the header goes in, so a title or field that happens to contain
    // the prefix is printed as written.
    std::string document = embedImages(sanitized->html, inlineImages);
    // Everything is placed relative to the skeleton's own head: the message's styles come
    // before its end and cannot hold "</", and its body follows it.
    const std::size_t headStart = document.find("<head>");
    const std::size_t headEnd = document.find("</head>");
    // Without a head in the expected order there is no place to insert, and the document is
    // returned with its images but without a header.
    if (headStart == std::string::npos || headEnd == std::string::npos || headEnd < headStart) {
        return document;
    }
    const std::size_t bodyStart = document.find("<body", headEnd);
    const std::size_t bodyTagEnd = bodyStart == std::string::npos ? std::string::npos : document.find('>', bodyStart);
    const std::string headerStyle = "<style>" + std::string(headerRules) + "</style>";
    // The insertions run from back to front, because each one shifts what follows it: headEnd and
    // headStart stay valid until they are used.
    if (bodyTagEnd != std::string::npos) {
        document.insert(bodyTagEnd + 1, header);
    }
    document.insert(headEnd, headerStyle);
    // Six is the length of the opening head tag. Right behind it the layer is declared ahead of
    // the message's styles, so headerStyle can follow them and still win.
    document.insert(headStart + 6, layerOrder);
    return document;
}

}  // namespace corvane::PrintDocument
