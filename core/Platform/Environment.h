#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace corvane::Environment {

// The value of the process's environment variable, or nothing when it is not set.
std::optional<std::string> value(const std::string& name);

// The user's data folder: $XDG_DATA_HOME when it is absolute (relative values are invalid in the
// XDG Base Directory rules), else ~/.local/share; nothing without either.
std::optional<std::filesystem::path> dataHome();

}  // namespace corvane::Environment
