#pragma once

#include <string>

namespace corvane::Uuid {

// A new version 4 UUID in lower-case hexadecimal with hyphens (36 characters). Throws
// std::runtime_error when the system has no random bytes to give.
std::string random();

}  // namespace corvane::Uuid
