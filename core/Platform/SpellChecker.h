#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class Hunspell;

namespace corvane {

// Spelling through Hunspell's dictionaries (UTF-8 words). A word is spelled right when any of the
// loaded dictionaries knows it, so an English and a Swedish dictionary together accept a message
// that mixes both. Not thread-safe: one checker per thread.
class SpellChecker {
public:
    // The system's dictionaries of these names ("en_US", "sv_SE") from /usr/share/hunspell; a
    // missing one is left out.
    static SpellChecker system(const std::vector<std::string>& names = {"en_US", "sv_SE"});

    explicit SpellChecker(const std::filesystem::path& folder, const std::vector<std::string>& names);
    ~SpellChecker();
    SpellChecker(SpellChecker&&) noexcept;
    SpellChecker& operator=(SpellChecker&&) noexcept;

    // False when no dictionary could be loaded: then every word counts as right.
    bool available() const noexcept { return !dictionaries_.empty(); }
    bool correct(std::string_view word) const;
    // Up to `limit` replacements, those of the first dictionary that has any.
    std::vector<std::string> suggestions(std::string_view word, std::size_t limit = 6) const;

private:
    std::vector<std::unique_ptr<Hunspell>> dictionaries_;
};

}  // namespace corvane
