#pragma once

#include <nlohmann/json.hpp>

#include <string_view>

namespace corvane::testing {

// How another reader sees an outgoing message: Python's email package with policy=default reads
// the bytes (tests/support/read_message.py) and reports its headers, their defects, the address
// pairs and the part tree as JSON; null when Python gives no JSON.
nlohmann::json readWithPythonEmail(std::string_view message);

}  // namespace corvane::testing
