#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace corvane::bench {

// "--name value" options of one command.
class BenchArguments {
public:
    // Throws std::invalid_argument on a word that is not an option or an option without a value.
    explicit BenchArguments(const std::vector<std::string>& words);

    std::string required(const std::string& name) const;
    std::optional<std::string> optional(const std::string& name) const;
    std::int64_t number(const std::string& name, std::int64_t fallback) const;

private:
    std::map<std::string, std::string> values_;
};

}  // namespace corvane::bench
