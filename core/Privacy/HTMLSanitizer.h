#pragma once

#include "CoreModel/EnumRawValues.h"
#include "Platform/ParsedURL.h"
#include "Privacy/LinkWarning.h"
#include "Privacy/SanitizedHTML.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corvane {

class HTMLNode;
namespace HTMLSerializer {
struct WrittenApart;
}

// Turns the untrusted HTML of a received message into a standalone document that runs no
// script and loads nothing remote unless allowed. Pure functions; any thread.
namespace HTMLSanitizer {

// Why a message's HTML is refused; callers show the message without its HTML then.
class Failure : public std::runtime_error {
public:
    enum class Case { tooLarge, tooDeep, unparsable };

    explicit Failure(Case kind);

    Case kind() const noexcept { return kind_; }

    friend bool operator==(const Failure& lhs, const Failure& rhs) noexcept { return lhs.kind_ == rhs.kind_; }

private:
    Case kind_;
};

// What the rules found in one message; one per call of sanitize.
struct State {
    bool allowRemoteImages = false;
    std::int64_t trackersBlocked = 0;
    std::vector<std::string> trackerHosts;  // in encounter order, duplicates included
    std::int64_t remoteBlocked = 0;
    std::vector<LinkWarning> linkWarnings;
    std::set<std::string> contentIds;
    bool explicitColors = false;  // the message sets its own colours in attributes
};

inline constexpr std::size_t maxInputBytes = 3'000'000;
inline constexpr std::size_t maxDepth = 1000;
inline constexpr std::string_view cidScheme = "corvane-cid";

// Throws Failure.
SanitizedHTML sanitize(std::string_view html, bool allowRemoteImages);
std::string contentSecurityPolicy(bool allowRemoteImages);
// The nesting depth of the tags as written, in one pass without parsing. An end tag closes the
// innermost open element of its name and everything opened after it; an end tag of no open
// element changes nothing, as in a parser.
std::size_t estimatedDepth(std::string_view html);
// Sanitises the subtree below `start` in place; `start` itself is never removed.
void walk(HTMLNode& start, State& state);
// As walk(), with subtrees of about a part's size walked side by side, `parts` at a time: the
// same tree and the same findings in the same order. For large documents only, since it counts
// the nodes first and starts threads. Returns those subtrees, each written out by its own run
// once walked, for the serialiser to put in place.
std::vector<HTMLSerializer::WrittenApart> walkInParts(HTMLNode& start, State& state, std::size_t parts);
// Documents of this many nodes or more are walked in this many parts.
inline constexpr std::size_t nodesToWalkInParts = 16'384;
inline constexpr std::size_t walkParts = 8;

void sanitizeAttributes(HTMLNode& element, State& state);
bool isDangerousValue(std::string_view value);
std::string sanitizeCSS(std::string_view css, State& state, bool isInline);
// The address to write for a resource (image source, background, CSS url()), or nothing.
std::optional<std::string> rewriteResource(std::string_view address, State& state);
std::optional<ParsedURL> remoteURL(std::string_view text);
// An img or image element, its attributes included. False when it was removed as a tracker.
bool sanitizeImage(HTMLNode& element, State& state);
// An a or area element whose attributes are already sanitised.
void sanitizeLink(HTMLNode& element, State& state);
// A link's title: the address with the host as the web engine resolves it, in full, and the
// path, query and fragment decoded without control or format characters; a user name before
// the host shows as "…@". At most 300 characters and "…", the host never cut.
std::string displayURL(const ParsedURL& url);

// A content id as written into "corvane-cid:" addresses: letters, marks and digits of any
// script and ".-_@$" stay, the rest is percent-encoded. The printable document encodes the ids
// of the parts it embeds the same way.
std::string encodeContentId(std::string_view contentId);
bool isContentIdCharacter(char32_t scalar);
// "cv-" names are ours (the print header, the plain-text print): the message's own ids, classes
// and CSS that begin a name with "cv-" (any letter case) get "cv_" instead.
std::string renameReservedNames(std::string_view text);

}  // namespace HTMLSanitizer

template <>
struct EnumRawValues<HTMLSanitizer::Failure::Case> {
    static constexpr std::string_view typeName = "HTMLSanitizer.Failure";
    static constexpr std::array<std::pair<HTMLSanitizer::Failure::Case, std::string_view>, 3> cases{{
        {HTMLSanitizer::Failure::Case::tooLarge, "tooLarge"},
        {HTMLSanitizer::Failure::Case::tooDeep, "tooDeep"},
        {HTMLSanitizer::Failure::Case::unparsable, "unparsable"},
    }};
};

}  // namespace corvane
