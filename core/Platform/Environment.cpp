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

}  // namespace corvane::Environment
