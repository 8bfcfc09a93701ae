/*
 * Derives the subject and References of a reply or forward from the parent message's text. Both
 * subject functions share prefixed() and differ only in the prefixes they recognise and the one
 * they add.
 */
#include "MIME/MIME.h"
#include "MIME/TextScan.h"

#include <array>

namespace corvane::MIME {

namespace {

// The prefixes are ASCII and no other character lower-cases to one of their letters, so an
// ASCII comparison without case matches the lower-cased subject.
template <std::size_t Count>
std::string prefixed(
    std::string_view subject, const std::array<std::string_view, Count>& known, std::string_view prefix)
{
    const std::string_view trimmed = TextScan::trimmed(subject, false);
    for (const std::string_view candidate : known) {
        // A known prefix is kept as the sender wrote it: "RE: Lunch" stays unchanged in a reply,
        // while "Fwd: Lunch" becomes "Re: Fwd: Lunch".
        if (TextScan::startsWithIgnoringAsciiCase(trimmed, candidate)) {
            return std::string(trimmed);
        }
    }
    return std::string(prefix) + std::string(trimmed);
}

}  // namespace

std::string replySubject(std::string_view subject)
{
    // The colon is part of each entry, so "Regarding lunch" still gets its prefix.
    static constexpr std::array<std::string_view, 3> replyPrefixes{"re:", "sv:", "aw:"};
    return prefixed(subject, replyPrefixes, "Re: ");
}

std::string forwardSubject(std::string_view subject)
{
    static constexpr std::array<std::string_view, 3> forwardPrefixes{"fwd:", "fw:", "vb:"};
    return prefixed(subject, forwardPrefixes, "Fwd: ");
}

std::optional<std::string> replyReferences(
    std::optional<std::string_view> parentReferences, std::optional<std::string_view> parentMessageId)
{
    std::string references;
    // The order matters: the parent's own id must come last, after its ancestors.
    for (const auto& value : {parentReferences, parentMessageId}) {
        if (!value) {
            continue;
        }
        const std::string_view trimmed = TextScan::trimmed(*value, false);
        if (trimmed.empty()) {
            continue;
        }
        // Tests what has been written so far, so blank parent References leave no leading space
        // before the id.
        if (!references.empty()) {
            references += ' ';
        }
        references += trimmed;
    }
    if (references.empty()) {
        return std::nullopt;
    }
    return references;
}

}  // namespace corvane::MIME
