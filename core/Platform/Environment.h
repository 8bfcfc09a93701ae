#pragma once

#include <optional>
#include <string>

namespace corvane::Environment {

// The value of the process's environment variable, or nothing when it is not set.
std::optional<std::string> value(const std::string& name);

}  // namespace corvane::Environment
