/*
 * Decides whether an image in a message serves to track its reader. isTracker asks isHidden first,
 * which reads the width and height attributes and then a normalised copy of the style, so an image
 * without a usable address can still count. Only then are the lower-cased host and the decoded
 * path with its query compared with the two pattern tables. The helpers scan by hand instead of
 * using a regular expression, and they expect style text that is already lower-cased and free of
 * spaces. The first match ends the search, and the code keeps no changing state between calls.
 */
#include "Privacy/TrackerDetector.h"

#include "Platform/Ascii.h"
#include "Platform/Unicode.h"
#include "Privacy/PrivacyText.h"

#include <charconv>
#include <optional>
#include <string>

namespace corvane::TrackerDetector {

const std::array<std::string_view, 59> trackerHosts{// open tracking, read receipts and sales engagement
    "mailtrack.io", "mailsuite.com", "getnotify.com", "readnotify.com", "didtheyreadit.com", "bananatag.com",
    "yesware.com", "mixmax.com", "mailfoogae.appspot.com", "superhuman.com", "cirrusinsight.com", "outreach.io",
    "salesloft.com", "mailshake.com", "lemlist.com", "reply.io", "gmass.co", "emltrk.com",
    // marketing and delivery services: their open and click hosts
    "list-manage.com", "sendgrid.net", "mandrillapp.com", "sparkpostmail.com", "mjt.lu", "exct.net", "rs6.net",
    "cmail19.com", "cmail20.com", "klaviyomail.com", "sendinblue.com", "mlsend.com", "convertkit-mail.com",
    "awstrack.me", "pstmrk.it", "en25.com", "eloqua.com", "customeriomail.com", "acemlna.com", "emarsys.net",
    "responsys.net", "bronto.com", "hubspotemail.net", "hubspotlinks.com", "pardot.com",
    // advertising and analytics pixels
    "doubleclick.net", "google-analytics.com", "googlesyndication.com", "adnxs.com", "scorecardresearch.com",
    "quantserve.com", "criteo.com", "demdex.net", "omtrdc.net",
    // label prefixes
    "tracking.", "track.", "trk.", "pixel.", "beacon.", "open.", "email.mg."};

// The array size must equal the number of entries. A slot left over would hold an empty view, and
// an empty fragment is found in every target, so every image with a host would count as a tracker.
const std::array<std::string_view, 21> trackerPaths{"/track/open", "/open.php", "/wf/open", "open.aspx", "/trackopen",
    "/tracking/open", "/e/o/", "/pixel", "pixel.gif", "pixel.png", "/beacon", "/o.gif", "/open.gif", "/imp?",
    "/impression", "/emimp/", "/ss/o/", "/api/track", "/t.gif", "/1x1", "spacer.gif?"};

namespace {

// Reads the whole text as one number or gives nothing. std::from_chars accepts no leading "+", so
// one is removed first; "+1.5" gives 1.5.
std::optional<double> number(std::string_view text)
{
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character it can't use and still reports success, so the end
    // pointer has to be checked too. Without that, "2em" would pass as 2.
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
        return std::nullopt;
    }
    return value;
}

using Ascii::isDigit;

// A width or height attribute of at most 2 pixels; percentages and non-numbers say nothing.
bool isTinyDimension(std::string_view attribute)
{
    while (!attribute.empty() && (attribute.front() == ' ' || attribute.front() == '\t')) {
        attribute.remove_prefix(1);
    }
    while (!attribute.empty() && (attribute.back() == ' ' || attribute.back() == '\t')) {
        attribute.remove_suffix(1);
    }
    const std::string value = Ascii::lowercased(attribute);
    if (value.empty() || value.back() == '%') {
        return false;
    }
    // Drops each "px" before parsing, so "1px" leaves "1" and counts as tiny, while "1em" keeps
    // its letters and fails in number().
    std::string digits;
    for (std::size_t index = 0; index < value.size(); ++index) {
        if (value.compare(index, 2, "px") == 0) {
            ++index;
            continue;
        }
        digits.push_back(value[index]);
    }
    const auto parsed = number(digits);
    return parsed && *parsed <= 2.0;
}

// The end of the text is tested first, so the index may equal the size without a read past the
// end. "!" is accepted because "!important" may follow a value.
bool isTerminator(std::string_view style, std::size_t index)
{
    return index == style.size() || style[index] == ';' || style[index] == '!';
}

// opacity:0(\.0*)?(;|$|!)
bool hasZeroOpacity(std::string_view style)
{
    static constexpr std::string_view key = "opacity:0";
    for (std::size_t at = style.find(key); at != std::string_view::npos; at = style.find(key, at + 1)) {
        std::size_t index = at + key.size();
        // Finding the key isn't enough, since "opacity:0.5" starts the same way. After the key
        // only a point and further zeros may come before the terminator: "opacity:0.00;" matches,
        // while "opacity:0.5" stops at the 5 and the search goes on.
        if (isTerminator(style, index)) {
            return true;
        }
        if (style[index] == '.') {
            ++index;
            while (index < style.size() && style[index] == '0') {
                ++index;
            }
            if (isTerminator(style, index)) {
                return true;
            }
        }
    }
    return false;
}

// The first (^|;)property:(\d+(\.\d+)?)(px)?(;|$|!) in the prepared style, as its number.
std::optional<double> declaredSize(std::string_view style, std::string_view property)
{
    const std::string key = std::string(property) + ":";
    for (std::size_t at = style.find(key); at != std::string_view::npos; at = style.find(key, at + 1)) {
        // The name must start a declaration. In "max-width:1px" the key "width:" is found after a
        // "-", so it is passed over and isn't mistaken for a plain width.
        if (at != 0 && style[at - 1] != ';') {
            continue;
        }
        const std::size_t start = at + key.size();
        std::size_t index = start;
        while (index < style.size() && isDigit(style[index])) {
            ++index;
        }
        if (index == start) {
            continue;
        }
        // A point belongs to the number only when a digit follows. In "width:1.5px" the number is
        // "1.5"; in "width:1.px" it ends before the point, which is no terminator, so the
        // declaration is skipped.
        if (index + 1 < style.size() && style[index] == '.' && isDigit(style[index + 1])) {
            ++index;
            while (index < style.size() && isDigit(style[index])) {
                ++index;
            }
        }
        const std::size_t numberEnd = index;
        if (style.substr(index, 2) == "px") {
            index += 2;
        }
        // Other units end up here: "width:1em" or "width:1%" has text left after the number, so it
        // says nothing about pixels and the next occurrence is tried.
        if (!isTerminator(style, index)) {
            continue;
        }
        return number(style.substr(start, numberEnd - start));
    }
    return std::nullopt;
}

// Compares whole labels, not loose text. The prefix "track." fits "track.example.com" and
// "a.track.example.com" but not "soundtrack.example.com". The domain "mjt.lu" fits itself and
// "x.mjt.lu" but not "amjt.lu". Both arguments must already be lower case.
bool hostMatches(std::string_view host, std::string_view pattern)
{
    if (pattern.ends_with('.')) {
        if (host.starts_with(pattern)) {
            return true;
        }
        for (std::size_t at = host.find(pattern); at != std::string_view::npos; at = host.find(pattern, at + 1)) {
            if (at > 0 && host[at - 1] == '.') {
                return true;
            }
        }
        return false;
    }
    // The size test comes before the index is computed; with a host no longer than the pattern,
    // the unsigned subtraction would wrap around.
    return host == pattern
        || (host.size() > pattern.size() && host.ends_with(pattern) && host[host.size() - pattern.size() - 1] == '.');
}

}  // namespace

bool isHidden(std::string_view width, std::string_view height, std::string_view style)
{
    if (isTinyDimension(width) || isTinyDimension(height)) {
        return true;
    }
    // Spaces go and letters become lower case so that one spelling covers many: "Display: None"
    // turns into "display:none". The searches below depend on this form.
    std::string prepared;
    prepared.reserve(style.size());
    for (char c : style) {
        if (c != ' ') {
            prepared.push_back(Ascii::toLower(c));
        }
    }
    if (prepared.find("display:none") != std::string::npos || prepared.find("visibility:hidden") != std::string::npos
        || hasZeroOpacity(prepared)) {
        return true;
    }
    for (std::string_view property : {"width", "height", "max-width", "max-height"}) {
        const auto size = declaredSize(prepared, property);
        if (size && *size <= 2.0) {
            return true;
        }
    }
    return false;
}

bool isTracker(const ParsedURL* url, std::string_view width, std::string_view height, std::string_view style)
{
    if (isHidden(width, height, style)) {
        return true;
    }
    // Hidden images were already reported above, so a missing address or host means here that
    // nothing is left to judge.
    if (url == nullptr || !url->host || url->host->empty()) {
        return false;
    }
    const std::string host = Unicode::lowercasedOrAscii(*url->host);
    for (std::string_view pattern : trackerHosts) {
        if (hostMatches(host, pattern)) {
            return true;
        }
    }
    // A path that can't be decoded counts as empty, so only the query is then searched. The query
    // is appended as it stands, without decoding.
    std::string target = PercentEncoding::decode(url->path).value_or(std::string());
    if (url->query) {
        // The "?" is put back because some fragments end in it: path "/imp" with query "id=7"
        // becomes "/imp?id=7" and matches "/imp?", while "/imp" without a query doesn't.
        target += "?" + *url->query;
    }
    // Lower-casing has to follow decoding, since an escape can yield a capital: "/%50ixel" decodes
    // to "/Pixel" and only then becomes "/pixel".
    target = Unicode::lowercasedOrAscii(target);
    for (std::string_view fragment : trackerPaths) {
        if (target.find(fragment) != std::string::npos) {
            return true;
        }
    }
    return false;
}

}  // namespace corvane::TrackerDetector
