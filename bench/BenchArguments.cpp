#include "BenchArguments.h"

#include <stdexcept>

namespace corvane::bench {

BenchArguments::BenchArguments(const std::vector<std::string>& words)
{
    for (size_t index = 0; index < words.size(); index += 2) {
        const std::string& word = words[index];
        if (word.rfind("--", 0) != 0 || index + 1 >= words.size()) {
            throw std::invalid_argument("expected --option value, got " + word);
        }
        values_[word.substr(2)] = words[index + 1];
    }
}

std::string BenchArguments::required(const std::string& name) const
{
    const auto found = values_.find(name);
    if (found == values_.end()) {
        throw std::invalid_argument("missing --" + name);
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
    return value ? std::stoll(*value) : fallback;
}

}  // namespace corvane::bench
