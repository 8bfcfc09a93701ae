#pragma once

#include <optional>

namespace corvane::UndoSendSetting {

// The user default holding the undo window of a send, in seconds.
inline constexpr const char* key = "undoSendSeconds";

// The stored number when it is a whole number, held to 5 to 30; 10 for none or any other value.
int seconds(std::optional<double> stored);

}  // namespace corvane::UndoSendSetting
