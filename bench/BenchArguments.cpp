/*
 * Splits a command's words once, in the constructor, into a map of options with values and a set
 * of bare flags. The lookups only read those two containers, so they can be called in any order.
 */
#include "BenchArguments.h"

#include <stdexcept>

namespace corvane::bench {

BenchArguments::BenchArguments(const std::vector<std::string>& words)
{
    for (size_t index = 0; index < words.size(); ++index) {
        const std::string& word = words[index];
        if (word.rfind("--", 0) != 0) {
            throw std::invalid_argument("expected --option value, got " + word);
        }
        // For "--a --b 5" this makes a a flag and gives b the value "5"; a value can therefore not
        // start with "--" itself.
        if (index + 1 >= words.size() || words[index + 1].rfind("--", 0) == 0) {
            flags_.insert(word.substr(2));
            continue;
        }
        values_[word.substr(2)] = words[index + 1];
        ++index;
    }
}

std::string BenchArguments::required(const std::string& name) const
{
    const auto found = values_.find(name);
    if (found == values_.end()) {
        throw std::invalid_argument((flags_.contains(name) ? "no value for --" : "missing --") + name);
    }
    return found->second;
}

std::optional<std::string> BenchArguments::optional(const std::string& name) const
{
    const auto found = values_.find(name);
    return found == values_.end() ? std::nullopt : std::optional(found->second);
}

std::int64_t BenchArguments::number(const std::string& name, std::int64_t fallback) const
{
    const auto value = optional(name);
    // std::stoll throws when no number leads the text or it overflows; the fallback covers only an
    // absent value.
    return value ? std::stoll(*value) : fallback;
}

bool BenchArguments::flag(const std::string& name) const
{
    return flags_.contains(name);
}

}  // namespace corvane::bench
