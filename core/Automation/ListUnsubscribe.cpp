/*
 * Turns a message's two list headers into at most one URL to post to, one mail to send and one
 * page to open. ListUnsubscribe::parse cuts the header into bracketed candidates, sorts them by
 * scheme and keeps the first usable one of each kind, handing mailto candidates to parseMailto.
 * That function decodes the address before checking it, so percent-encoded characters meet the
 * same tests as plain ones. No state is kept between calls, and unusable candidates are dropped
 * without an error.
 */
#include "Automation/ListUnsubscribe.h"

#include "Platform/Ascii.h"
#include "Platform/ParsedURL.h"

#include <algorithm>
#include <vector>

namespace corvane {

namespace {

bool isFoldingSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// A URL folded over header lines is joined again; white space is never part of a URL.
std::string cleaned(std::string_view candidate)
{
    std::string result;
    std::copy_if(candidate.begin(), candidate.end(), std::back_inserter(result), [](char c) { return !isFoldingSpace(c); });
    return result;
}

// The texts strictly between "<" and the next ">", in order; an unclosed "<" ends the scan.
std::vector<std::string> candidates(std::string_view header)
{
    std::vector<std::string> result;
    std::size_t position = 0;
    while (true) {
        const std::size_t open = header.find('<', position);
        if (open == std::string_view::npos) {
            break;
        }
        const std::size_t close = header.find('>', open + 1);
        if (close == std::string_view::npos) {
            break;
        }
        result.push_back(cleaned(header.substr(open + 1, close - open - 1)));
        position = close + 1;
    }
    return result;
}

// Spaces are dropped and case is folded before the search, so "List-Unsubscribe = One-Click"
// counts too. A missing Post header means no one-click.
bool allowsOneClick(const std::optional<std::string>& post)
{
    if (!post) {
        return false;
    }
    std::string compact;
    for (const char c : *post) {
        if (c != ' ') {
            compact.push_back(Ascii::toLower(c));
        }
    }
    return compact.find("list-unsubscribe=one-click") != std::string::npos;
}

// Empty pieces are left out: "a&&b" gives "a" and "b". The pieces are views into the text, which
// must outlive them. After the last piece start becomes size + 1, which ends the loop.
std::vector<std::string_view> split(std::string_view text, char separator)
{
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find(separator, start), text.size());
        if (end > start) {
            pieces.push_back(text.substr(start, end - start));
        }
        start = end + 1;
    }
    return pieces;
}

bool hasControlCharacter(std::string_view text)
{
    return std::any_of(text.begin(), text.end(), [](char c) {
        // Where char is signed, a UTF-8 byte such as 0xC3 would be negative and count as below
        // 0x20 without this cast.
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
}

bool isAtext(char c)
{
    return Ascii::isAlphanumeric(c) || std::string_view("!#$%&'*+-/=?^_`{|}~").find(c) != std::string_view::npos
        || static_cast<unsigned char>(c) >= 0x80;
}

bool isDotAtom(std::string_view text, bool (*allowed)(char))
{
    const std::vector<std::string_view> atoms = split(text, '.');
    // split drops empty pieces, so stray dots must be looked for in the text itself; judged by its
    // atoms alone, "a..b" would pass as "a" and "b".
    const bool noEmptyAtom = !text.empty() && text.front() != '.' && text.back() != '.'
        && text.find("..") == std::string_view::npos;
    return noEmptyAtom && std::all_of(atoms.begin(), atoms.end(), [allowed](std::string_view atom) {
        return std::all_of(atom.begin(), atom.end(), allowed);
    });
}

bool isDomainCharacter(char c)
{
    return Ascii::isAlphanumeric(c) || c == '-' || static_cast<unsigned char>(c) >= 0x80;
}

// One local@domain: a dot-atom local part and a host name, no quoting, comments, display name or
// address literal, so nothing in it can reach beyond the one recipient.
bool isSingleAddrSpec(std::string_view address)
{
    const std::size_t at = address.find('@');
    // An "@" at index 64 still leaves a local part of 64 bytes, the longest accepted. Empty parts
    // around the "@" are refused by isDotAtom.
    if (at == std::string_view::npos || address.find('@', at + 1) != std::string_view::npos
        || address.size() > ListUnsubscribe::maximumAddressLength || at > 64) {
        return false;
    }
    return isDotAtom(address.substr(0, at), &isAtext) && isDotAtom(address.substr(at + 1), &isDomainCharacter);
}

// Line breaks are not trimmed, so a decoded CR or LF at either end of an address stays visible to
// the control character check.
std::string trimmedSpacesAndTabs(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    return std::string(text.substr(first, text.find_last_not_of(" \t") - first + 1));
}

// Pluses are replaced before decoding, so "a+b%2Bc" becomes "a b+c"; the other order would lose
// the encoded plus. Nothing when the percent-encoding is bad, which leaves that field unset.
std::optional<std::string> decodedQueryValue(std::string_view value)
{
    std::string plusAsSpace(value);
    std::replace(plusAsSpace.begin(), plusAsSpace.end(), '+', ' ');
    return PercentEncoding::decode(plusAsSpace);
}

}  // namespace

std::optional<ListUnsubscribe::Mailto> ListUnsubscribe::parseMailto(std::string_view candidate)
{
    if (candidate.size() < 7) {
        return std::nullopt;
    }
    const std::string_view rest = candidate.substr(7);
    const std::size_t question = rest.find('?');
    std::vector<std::string_view> pieces;
    for (const std::string_view piece :
        {rest.substr(0, question), question == std::string_view::npos ? std::string_view() : rest.substr(question + 1)}) {
        if (!piece.empty()) {
            pieces.push_back(piece);
        }
    }
    if (pieces.empty()) {
        return std::nullopt;
    }
    // The "?" was found in the encoded text, so an encoded one cannot start the query. Pluses are
    // kept here, as they are valid in a local part.
    const std::optional<std::string> decoded = PercentEncoding::decode(pieces[0]);
    if (!decoded) {
        return std::nullopt;
    }
    Mailto result{.address = trimmedSpacesAndTabs(*decoded)};
    // Also refuses a list of recipients (a comma is no atext).
    if (hasControlCharacter(result.address) || !isSingleAddrSpec(result.address)) {
        return std::nullopt;
    }
    if (pieces.size() == 2) {
        for (const std::string_view field : split(pieces[1], '&')) {
            const std::size_t equals = field.find('=');
            // A field without a name or a value is skipped, so "subject=" leaves the subject
            // unset. Further "=" signs belong to the value.
            if (equals == std::string_view::npos || equals == 0 || equals + 1 == field.size()) {
                continue;
            }
            const std::string key = Ascii::lowercased(field.substr(0, equals));
            // Other fields, such as cc, bcc or to, are ignored, so the link cannot add recipients.
            // When a name repeats, the last field with a value decides.
            if (key == "subject") {
                result.subject = decodedQueryValue(field.substr(equals + 1));
            } else if (key == "body") {
                result.body = decodedQueryValue(field.substr(equals + 1));
            }
        }
    }
    // Sizes are counted in decoded bytes. An unfit subject or body discards the whole mailto,
    // address included.
    if (result.subject && (hasControlCharacter(*result.subject) || result.subject->size() > maximumSubjectLength)) {
        return std::nullopt;
    }
    if (result.body && result.body->size() > maximumBodyLength) {
        return std::nullopt;
    }
    return result;
}

ListUnsubscribe ListUnsubscribe::parse(const std::optional<std::string>& header, const std::optional<std::string>& post)
{
    ListUnsubscribe result;
    if (!header) {
        return result;
    }
    const bool oneClickAllowed = allowsOneClick(post);
    for (const std::string& candidate : candidates(*header)) {
        if (candidate.size() > maximumURLLength) {
            continue;
        }
        const std::optional<ParsedURL> url = ParsedURL::parse(candidate);
        if (!url || url->scheme.empty()) {
            continue;
        }
        const std::string scheme = Ascii::lowercased(url->scheme);
        if (scheme == "https") {
            // One https URL can fill both members, so web is set whenever oneClick is.
            if (oneClickAllowed && !result.oneClick) {
                result.oneClick = candidate;
            }
            if (!result.web) {
                result.web = candidate;
            }
        } else if (scheme == "http") {
            if (!result.web) {
                result.web = candidate;
            }
        } else if (scheme == "mailto" && !result.mailto) {
            // When parseMailto refuses the candidate the member stays empty, and a later mailto
            // gets its chance.
            result.mailto = parseMailto(candidate);
        }
    }
    return result;
}

// Because oneClick comes with web set as well, testing web first would hide the post.
std::optional<ListUnsubscribe::Method> ListUnsubscribe::preferred() const
{
    if (oneClick) {
        return Method::post;
    }
    if (mailto) {
        return Method::mailto;
    }
    if (web) {
        return Method::url;
    }
    return std::nullopt;
}

std::string_view toString(ListUnsubscribe::Method method)
{
    switch (method) {
    case ListUnsubscribe::Method::post:
        return "post";
    case ListUnsubscribe::Method::mailto:
        return "mailto";
    case ListUnsubscribe::Method::url:
        return "url";
    }
    // Reached only by a value outside the enumerators.
    return "url";
}

}  // namespace corvane
