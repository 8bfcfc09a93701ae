#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace corvane::bench {

// "--name value" options of one command.
class BenchArguments {
public:
    // An option followed by another option or by nothing is a flag. Throws std::invalid_argument
    // on a word that is not an option.
    explicit BenchArguments(const std::vector<std::string>& words);

    std::string required(const std::string& name) const;
    std::optional<std::string> optional(const std::string& name) const;
    std::int64_t number(const std::string& name, std::int64_t fallback) const;
    bool flag(const std::string& name) const;

private:
    std::map<std::string, std::string> values_;
    std::set<std::string> flags_;
};

}  // namespace corvane::bench
