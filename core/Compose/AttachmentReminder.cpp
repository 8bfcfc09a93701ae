/*
 * Finds the first word in a text that speaks of an attachment. Quoted lines are dropped first,
 * then the rest is turned into code points and cut into runs of letters. The runs are case-folded
 * and compared with a word list and one stem, in order, until one matches. The yes-or-no question
 * is answered by the same search.
 */
#include "Compose/AttachmentReminder.h"

#include "Platform/Unicode.h"

#include <array>

namespace corvane {

namespace {

// Entries must be in case-folded form, since isReminderWord compares them with the folded word.
constexpr std::array<std::string_view, 14> words{"attach", "attached", "attaches", "attaching", "attachment",
    "attachments", "enclosed", "bilaga", "bilagan", "bilagor", "bilagorna", "bilagd", "bilagda", "bilagt"};
// Followed by any letters.
constexpr std::string_view bifoga = "bifog";

bool isQuoted(std::string_view line)
{
    const std::size_t first = line.find_first_not_of(" \t");
    return first != std::string_view::npos && line[first] == '>';
}

// The text without its quoted lines.
std::string ownLines(std::string_view text)
{
    std::string result;
    std::size_t start = 0;
    bool first = true;
    // The bound is <= so that an empty last line counts too: "a\n" keeps its newline. Stepping to
    // end + 1 after the last line ends the loop.
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view line = text.substr(start, end - start);
        if (!isQuoted(line)) {
            if (!first) {
                result += '\n';
            }
            result += line;
            first = false;
        }
        start = end + 1;
    }
    return result;
}

bool isReminderWord(std::u32string_view word)
{
    // A word that cannot be folded becomes empty and matches nothing.
    const std::string folded = Unicode::caseFolded(Unicode::utf8(word)).value_or(std::string());
    if (folded.starts_with(bifoga)) {
        return true;
    }
    for (const std::string_view candidate : words) {
        if (folded == candidate) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::optional<std::string> AttachmentReminder::matchedWord(std::string_view text)
{
    // Every pattern is letters only, bounded by non-letters: a match is always a whole run of
    // letters, so the runs are all there is to look at.
    const std::u32string scalars = Unicode::scalars(ownLines(text));
    std::size_t at = 0;
    while (at < scalars.size()) {
        if (!Unicode::isLetter(scalars[at])) {
            ++at;
            continue;
        }
        const std::size_t start = at;
        // Taking the whole run is why "reattached" does not match, while "Bilagan!" gives
        // "Bilagan".
        while (at < scalars.size() && Unicode::isLetter(scalars[at])) {
            ++at;
        }
        const std::u32string_view word(scalars.data() + start, at - start);
        if (isReminderWord(word)) {
            return Unicode::utf8(word);
        }
    }
    return std::nullopt;
}

bool AttachmentReminder::mentionsAttachment(std::string_view text)
{
    return matchedWord(text).has_value();
}

}  // namespace corvane
