/*
 * Turns a rich body into the two bodies of a mail, an HTML document and a plain text, in one pass
 * over its paragraphs. For each paragraph, convert first closes and opens the surrounding list,
 * quote and signature elements, then lets addText and addImage write the runs to both forms side
 * by side in one Paragraph. A link pending there is finished by closeLink, which gives the text
 * form its address. Run text, link addresses and content ids pass through escape on their way into
 * the HTML, and a link must first be accepted by link.
 */
#include "Compose/ComposeHTML.h"

#include "Platform/Ascii.h"

#include <array>

namespace corvane::ComposeHTML {

namespace {

constexpr std::string_view documentStart
    = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body "
      "style=\"font-family:-apple-system,Helvetica,Arial,sans-serif;font-size:14px;line-height:1.4\">";
constexpr std::string_view documentEnd = "</body></html>";
constexpr std::string_view quoteStart
    = "<blockquote style=\"margin:0 0 0 .8ex;border-left:2px solid #ccc;padding-left:1ex\">";
constexpr std::string_view quoteEnd = "</blockquote>";
constexpr std::string_view signatureStart = "<div class=\"cv-signature\">";
constexpr std::string_view signatureEnd = "</div>";
constexpr std::string_view bullet = "\u2022";

// A paragraph's content ends before any trailing line-break characters (U+000A to U+000D, U+0085,
// U+2028, U+2029); the length of the one at the end of `text`, 0 when none.
std::size_t trailingBreakLength(std::string_view text)
{
    // back() needs a non-empty view; the 0 also ends the loop in content.
    if (text.empty()) {
        return 0;
    }
    const char last = text.back();
    if (last >= '\n' && last <= '\r') {
        return 1;
    }
    // In UTF-8 the first of these takes two bytes and the others three, so the whole match must be
    // cut, not one byte.
    for (const std::string_view ending :
        {std::string_view("\u0085"), std::string_view("\u2028"), std::string_view("\u2029")}) {
        if (text.ends_with(ending)) {
            return ending.size();
        }
    }
    return 0;
}

// The paragraph's runs without the trailing breaks of its content.
std::vector<RichBody::Run> content(const RichBody::Paragraph& paragraph)
{
    // A copy, so trimming leaves the body itself as it was.
    std::vector<RichBody::Run> runs = paragraph.runs;
    while (!runs.empty()) {
        auto& last = runs.back();
        // An image is content, so trimming stops there, whatever text its run carries.
        if (last.image) {
            break;
        }
        // One break goes per turn: "Hej\r\n" loses the \n, then the \r, and "Hej" is left.
        while (const std::size_t length = trailingBreakLength(last.text)) {
            last.text.resize(last.text.size() - length);
        }
        if (!last.text.empty()) {
            break;
        }
        // A run with nothing left is dropped and trimming goes on in the one before: "Hej\n"
        // followed by "\n" ends as the single run "Hej".
        runs.pop_back();
    }
    return runs;
}

// `inner` is inserted as it is, so it must already be escaped HTML.
std::string wrapped(std::string_view tag, const std::string& inner)
{
    return "<" + std::string(tag) + ">" + inner + "</" + std::string(tag) + ">";
}

// What one paragraph has given so far in both forms. Neighbouring runs with the same link share
// openLink, so closeLink must run once more after the last run, or a link that reaches the
// paragraph's end would lose its address in `text`.
struct Paragraph {
    std::string html;
    std::string text;
    // The link of the runs just written and their text, until a run without it ends them.
    std::optional<std::string> openLink;
    std::string linkText;
};

// The address as the text part shows it: a mail link without its "mailto:".
std::string_view shownAddress(std::string_view href)
{
    constexpr std::string_view mailto = "mailto:";
    if (href.size() > mailto.size() && Ascii::startsWithIgnoringCase(href, mailto)) {
        return href.substr(mailto.size());
    }
    return href;
}

// Whether the link's text already is its address ("example.com" for https://example.com/).
bool showsItsAddress(std::string_view text, std::string_view href)
{
    std::string address = Ascii::lowercased(shownAddress(href));
    std::string shown = Ascii::lowercased(text);
    for (std::string* value : {&address, &shown}) {
        for (const std::string_view scheme : {std::string_view("https://"), std::string_view("http://")}) {
            if (value->starts_with(scheme)) {
                value->erase(0, scheme.size());
            }
        }
        if (value->ends_with('/')) {
            value->pop_back();
        }
    }
    return address == shown;
}

// The text part has no links, so a link whose text is not its address keeps the address after
// the text: "Se vår webbplats <https://example.se>".
void closeLink(Paragraph& out)
{
    if (out.openLink && !showsItsAddress(out.linkText, *out.openLink)) {
        out.text += " <" + std::string(shownAddress(*out.openLink)) + ">";
    }
    // With the link forgotten, a further call adds nothing, so callers need not check whether one
    // is pending.
    out.openLink.reset();
    out.linkText.clear();
}

void addImage(const RichBody::Image& image, const std::map<std::string, std::string>& contentIds, Paragraph& out,
    std::vector<std::string>& used)
{
    // Ends the link first, so that its address stands before the image's placeholder and not after
    // it.
    closeLink(out);
    if (image.key) {
        // An image whose key is not in the map gets no HTML and is not reported as used, but its
        // placeholder is still written to the text.
        if (const auto found = contentIds.find(*image.key); found != contentIds.end()) {
            used.push_back(*image.key);
            out.html += "<img src=\"cid:" + escape(found->second) + "\" alt=\"\" style=\"max-width:100%\">";
        }
    }
    out.text += "[" + (image.filename.empty() ? std::string("bild") : image.filename) + "]";
}

void addText(const RichBody::Run& run, bool listItem, Paragraph& out)
{
    std::string_view text = run.text;
    // The HTML stays empty until the item has real content, so a marker split over several runs is
    // stripped run by run, while blanks and bullets further in are kept.
    if (listItem && out.html.empty()) {
        text = stripListMarker(text);
    }
    // Returns before the link is compared, so an empty run between two runs of one link does not
    // split it.
    if (text.empty()) {
        return;
    }
    const std::optional<std::string> href = link(run.link);
    // A link that was refused compares as none. Two runs with the same link, say one bold and one
    // not, count as one here, and the address follows the text of both.
    if (href != out.openLink) {
        closeLink(out);
        out.openLink = href;
    }
    out.text += text;
    if (href) {
        out.linkText += text;
    }
    // Escaping comes before the tags are added, or the tags would be escaped too. Each style wraps
    // the ones before it: bold italic "x" becomes <i><b>x</b></i>, with any link outermost.
    std::string html = escape(text);
    if (run.bold) {
        html = wrapped("b", html);
    }
    if (run.italic) {
        html = wrapped("i", html);
    }
    if (run.underline) {
        html = wrapped("u", html);
    }
    if (run.strikethrough) {
        html = wrapped("s", html);
    }
    if (href) {
        html = "<a href=\"" + escape(*href) + "\">" + html + "</a>";
    }
    out.html += html;
}

}  // namespace

Output convert(const RichBody& body, const std::map<std::string, std::string>& contentIds)
{
    Output output;
    std::string html;
    bool inList = false;
    bool inQuote = false;
    bool inSignature = false;
    for (const auto& paragraph : body.paragraphs) {
        const bool quoted = paragraph.quoted();
        const bool signature = paragraph.signature();
        const bool listItem = paragraph.listItem;
        // Closing is tested from the inside out: a paragraph that leaves all three elements at
        // once writes the ends of list, quote and signature in that order.
        if (inList && !listItem) {
            html += "</ul>";
            inList = false;
        }
        if (inQuote && !quoted) {
            html += quoteEnd;
            inQuote = false;
        }
        if (inSignature && !signature) {
            html += signatureEnd;
            inSignature = false;
        }
        // Opening goes the other way, outermost first, so a quoted list item that starts a
        // signature gets the div, the blockquote and then the ul.
        if (signature && !inSignature) {
            html += signatureStart;
            inSignature = true;
        }
        if (quoted && !inQuote) {
            html += quoteStart;
            inQuote = true;
        }
        if (listItem && !inList) {
            html += "<ul>";
            inList = true;
        }
        Paragraph inner;
        for (const auto& run : content(paragraph)) {
            if (run.image) {
                addImage(*run.image, contentIds, inner, output.contentIds);
            } else {
                addText(run, listItem, inner);
            }
        }
        closeLink(inner);
        if (listItem) {
            html += wrapped("li", inner.html);
            output.text += std::string(bullet) + " " + std::string(stripListMarker(inner.text)) + "\n";
        } else {
            // A div without content has no height, so the <br> keeps an empty paragraph visible as
            // a blank line.
            html += inner.html.empty() ? "<div><br></div>" : wrapped("div", inner.html);
            output.text += (quoted ? "> " : "") + inner.text + "\n";
        }
    }
    // No later paragraph closes what the last one left open, so it is closed here.
    if (inList) {
        html += "</ul>";
    }
    if (inQuote) {
        html += quoteEnd;
    }
    if (inSignature) {
        html += signatureEnd;
    }
    output.html = std::string(documentStart) + html + std::string(documentEnd);
    // Blank lines at the end are cut to a single line break: "Hej\n\n\n" becomes "Hej\n".
    while (output.text.ends_with("\n\n")) {
        output.text.pop_back();
    }
    return output;
}

std::string escape(std::string_view text)
{
    std::string result;
    result.reserve(text.size());
    for (std::size_t at = 0; at < text.size(); ++at) {
        const std::string_view rest = text.substr(at);
        if (rest.starts_with("\u2028") || rest.starts_with("\u2029")) {
            result += "<br>";
            // Both separators are three bytes long: two are skipped here and the third by the
            // loop's own step.
            at += 2;
            continue;
        }
        switch (text[at]) {
        case '&':
            result += "&amp;";
            break;
        case '<':
            result += "&lt;";
            break;
        case '>':
            result += "&gt;";
            break;
        case '"':
            result += "&quot;";
            break;
        case '\'':
            result += "&#39;";
            break;
        // Bytes of longer UTF-8 characters pass one by one and unchanged, since none of them
        // equals an ASCII character.
        default:
            result += text[at];
        }
    }
    return result;
}

std::optional<std::string> link(const std::optional<std::string>& value)
{
    if (!value) {
        return std::nullopt;
    }
    const std::string& url = *value;
    const auto colon = url.find(':');
    // Refuses text without a colon ("example.se"), with nothing before it, with a first character
    // that is no letter, or with nothing after it ("mailto:").
    if (colon == std::string::npos || colon == 0 || !Ascii::isLetter(url[0]) || colon + 1 == url.size()) {
        return std::nullopt;
    }
    for (const char c : url) {
        // Blanks and control characters make no URL.
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) {
            return std::nullopt;
        }
    }
    std::string scheme = url.substr(0, colon);
    for (char& c : scheme) {
        if (!Ascii::isAlphanumeric(c) && c != '+' && c != '-' && c != '.') {
            return std::nullopt;
        }
        c = Ascii::toLower(c);
    }
    if (scheme != "http" && scheme != "https" && scheme != "mailto") {
        return std::nullopt;
    }
    return url;
}

// Takes the marker characters in any number and order: "\t•\tMjölk" gives "Mjölk". The result is a
// view into `text`, which must outlive it.
std::string_view stripListMarker(std::string_view text)
{
    while (!text.empty()) {
        if (text.front() == '\t' || text.front() == ' ') {
            text.remove_prefix(1);
        } else if (text.starts_with(bullet)) {
            text.remove_prefix(bullet.size());
        } else {
            break;
        }
    }
    return text;
}

}  // namespace corvane::ComposeHTML
