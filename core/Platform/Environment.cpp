#include "Platform/Environment.h"

#include <cstdlib>

namespace corvane::Environment {

std::optional<std::string> value(const std::string& name)
{
    // Read-only: nothing in the process sets variables after start-up, so getenv is safe here.
    if (const char* found = std::getenv(name.c_str())) {
        return std::string(found);
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> dataHome()
{
    if (const auto xdg = value("XDG_DATA_HOME"); xdg && std::filesystem::path(*xdg).is_absolute()) {
        return std::filesystem::path(*xdg);
    }
    if (const auto home = value("HOME"); home && !home->empty()) {
        return std::filesystem::path(*home) / ".local" / "share";
    }
    return std::nullopt;
}

}  // namespace corvane::Environment
