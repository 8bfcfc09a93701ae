/*
 * Loads Hunspell dictionaries from a folder and asks them in the order their names were given.
 * That order does not change whether a word is accepted, but it decides whose suggestions are
 * returned.
 */
#include "Platform/SpellChecker.h"

#include <hunspell.hxx>

#include <algorithm>

namespace corvane {

SpellChecker SpellChecker::system(const std::vector<std::string>& names)
{
    return SpellChecker("/usr/share/hunspell", names);
}

SpellChecker::SpellChecker(const std::filesystem::path& folder, const std::vector<std::string>& names)
{
    for (const std::string& name : names) {
        const auto affix = folder / (name + ".aff");
        const auto words = folder / (name + ".dic");
        std::error_code missing;
        // Both files are needed. The error_code overload makes a failed check count as missing
        // instead of throwing.
        if (std::filesystem::is_regular_file(affix, missing) && std::filesystem::is_regular_file(words, missing)) {
            dictionaries_.push_back(std::make_unique<Hunspell>(affix.c_str(), words.c_str()));
        }
    }
}

// Defined here because deleting through unique_ptr needs the complete Hunspell type, which the
// header only declares.
SpellChecker::~SpellChecker() = default;
SpellChecker::SpellChecker(SpellChecker&&) noexcept = default;
SpellChecker& SpellChecker::operator=(SpellChecker&&) noexcept = default;

bool SpellChecker::correct(std::string_view word) const
{
    // Without this, any_of over no dictionaries would be false and mark every word wrong.
    if (dictionaries_.empty() || word.empty()) {
        return true;
    }
    const std::string text(word);
    return std::any_of(dictionaries_.begin(), dictionaries_.end(),
        [&](const std::unique_ptr<Hunspell>& dictionary) { return dictionary->spell(text); });
}

std::vector<std::string> SpellChecker::suggestions(std::string_view word, std::size_t limit) const
{
    const std::string text(word);
    for (const auto& dictionary : dictionaries_) {
        auto found = dictionary->suggest(text);
        if (!found.empty()) {
            // The minimum keeps resize from padding a short list with empty strings.
            found.resize(std::min(found.size(), limit));
            return found;
        }
    }
    return {};
}

}  // namespace corvane
