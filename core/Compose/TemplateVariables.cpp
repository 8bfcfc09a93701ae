/*
 * Fills in a template's variables and derives the first name that one of them uses. Rendering
 * walks the text by user-perceived characters, cuts out what stands between braces and looks it up
 * by name; the values come ready-made in the context. The first name is taken from the display
 * name where possible and otherwise guessed from the address. The helpers that trim and split
 * return views into their input, which must outlive them.
 */
#include "Compose/TemplateVariables.h"

#include "Platform/TextSegments.h"
#include "Platform/Unicode.h"

#include <map>
#include <vector>

namespace corvane {

namespace {

// The longest name between the braces, in user-perceived characters.
constexpr std::size_t longestToken = 40;

std::string_view trimmedBlanks(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The pieces between the separators, empty ones dropped.
std::vector<std::string_view> pieces(std::string_view text, std::string_view separators)
{
    std::vector<std::string_view> result;
    std::size_t start = 0;
    // Start may equal the size, as after a trailing separator; that round adds nothing and ends
    // the loop. For "a..b" split at ".", the rounds give "a", an empty piece that is dropped, and
    // "b".
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find_first_of(separators, start), text.size());
        if (end > start) {
            result.push_back(text.substr(start, end - start));
        }
        start = end + 1;
    }
    return result;
}

bool isLetter(std::string_view character)
{
    // The first scalar decides, so a letter followed by combining marks still counts as a letter.
    const std::u32string scalars = Unicode::scalars(character);
    return !scalars.empty() && Unicode::isLetter(scalars.front());
}

// The first character upper-cased and the rest lower-cased, when the word has two or more
// characters and each is a letter.
std::string capitalizedWord(std::string_view word)
{
    const std::vector<std::string_view> characters = TextSegments::graphemes(word);
    // A single letter is more likely an initial than a name: "a" from "a.berg@" gives nothing, and
    // so does "anna2" because of its digit.
    if (characters.size() < 2) {
        return {};
    }
    for (const std::string_view character : characters) {
        if (!isLetter(character)) {
            return {};
        }
    }
    const std::string_view rest = word.substr(characters.front().size());
    // Where the case conversion gives no result, that part is kept as written.
    return Unicode::uppercased(characters.front()).value_or(std::string(characters.front()))
        + Unicode::lowercased(rest).value_or(std::string(rest));
}

}  // namespace

std::optional<TemplateVariables::Variable> TemplateVariables::variable(std::string_view name)
{
    static const std::map<std::string, Variable, std::less<>> names{
        {"förnamn", Variable::firstName},
        {"fornamn", Variable::firstName},
        {"firstname", Variable::firstName},
        {"first name", Variable::firstName},
        {"datum", Variable::date},
        {"date", Variable::date},
        {"avsändarkonto", Variable::senderAccount},
        {"avsandarkonto", Variable::senderAccount},
        {"senderaccount", Variable::senderAccount},
        {"sender account", Variable::senderAccount},
    };
    const std::string lower = Unicode::lowercasedRepairing(name);
    // The keys are in composed form, so an "ö" typed as "o" with a combining mark has to be
    // composed before it can match.
    const auto found = names.find(Unicode::nfc(lower).value_or(lower));
    if (found == names.end()) {
        return std::nullopt;
    }
    return found->second;
}

std::string TemplateVariables::render(std::string_view text, const Context& context)
{
    // Split into whole characters so that the length limit counts what a reader sees, and so that
    // a brace carrying a combining mark is not taken for a plain one.
    const std::vector<std::string_view> characters = TextSegments::graphemes(text);
    std::string output;
    output.reserve(text.size());
    std::size_t at = 0;
    while (at < characters.size()) {
        if (characters[at] != "{") {
            output += characters[at++];
            continue;
        }
        // The "}" may stand at most longestToken characters after the "{".
        const std::size_t limit = std::min(characters.size(), at + 2 + longestToken);
        // With the "{" at 0 the limit is 42, so the "}" is found at 41 at the latest, with 40
        // characters between them.
        std::size_t close = at + 1;
        while (close < limit && characters[close] != "}") {
            ++close;
        }
        if (close >= limit) {
            // Unclosed, or closed too far away: the rest stays as written.
            for (; at < characters.size(); ++at) {
                output += characters[at];
            }
            break;
        }
        std::string token;
        for (std::size_t inner = at + 1; inner < close; ++inner) {
            token += characters[inner];
        }
        // Blanks are trimmed for the lookup only; an unknown "{ foo }" is written back with its
        // spaces.
        if (const auto found = variable(trimmedBlanks(token))) {
            switch (*found) {
            case Variable::firstName:
                output += context.firstName;
                break;
            case Variable::date:
                output += context.date;
                break;
            case Variable::senderAccount:
                output += context.senderAccount;
                break;
            }
        } else {
            output += "{" + token + "}";
        }
        // Goes on after the "}", so a "{" inside an unknown token is not tried on its own: "{a
        // {date}" stays as it is.
        at = close + 1;
    }
    return output;
}

std::string TemplateVariables::firstName(const std::optional<EmailAddress>& address)
{
    if (!address) {
        return {};
    }
    const std::string_view name = address->name ? trimmedBlanks(*address->name) : std::string_view();
    if (!name.empty()) {
        // "Berg, Anna Maria" gives "Anna": the text after the comma is split at spaces and its
        // first piece is taken.
        if (const std::size_t comma = name.find(','); comma != std::string_view::npos) {
            const auto given = pieces(name.substr(comma + 1), " ");
            if (!given.empty()) {
                return std::string(given.front());
            }
        }
        const auto words = pieces(name, " ");
        // A first word with "@" is an address standing in for a name, so the address itself is
        // used instead.
        if (!words.empty() && words.front().find('@') == std::string_view::npos) {
            return std::string(words.front());
        }
    }
    const auto local = pieces(address->address, "@");
    if (local.empty()) {
        return {};
    }
    const auto parts = pieces(local.front(), ".-_+");
    return parts.empty() ? std::string() : capitalizedWord(parts.front());
}

}  // namespace corvane
