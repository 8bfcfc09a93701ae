/*
 * Turns a stored number into a usable undo window: 3 gives 5, 90 gives 30, 7.5 gives 10.
 */
#include "Compose/UndoSendSetting.h"

#include <algorithm>
#include <cmath>

namespace corvane::UndoSendSetting {

int seconds(std::optional<double> stored)
{
    if (!stored || !std::isfinite(*stored) || std::trunc(*stored) != *stored) {
        return 10;
    }
    return static_cast<int>(std::clamp(*stored, 5.0, 30.0));
}

}  // namespace corvane::UndoSendSetting
