#pragma once

#include <string>
#include <string_view>

namespace corvane::HeaderText {

// The text as one header line: C0 control characters and DEL removed, so typed or pasted text,
// templates and decoded words can never start a header line of their own. A run of them that
// breaks or separates words between two other characters becomes one space; elsewhere it goes.
std::string singleLine(std::string_view text);

}  // namespace corvane::HeaderText
