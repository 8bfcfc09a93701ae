/*
 * Reads, corrects and stores the undo-send delay under a single user-default key. settle() leaves
 * the choice of a valid number to UndoSendSetting.
 */
#include "App/Settings/UndoDelay.h"

#include "App/AppContext.h"
#include "Compose/UndoSendSetting.h"

#include <algorithm>
#include <optional>

namespace corvane::UndoDelay {

namespace {

QString key()
{
    return QString::fromLatin1(UndoSendSetting::key);
}

}  // namespace

int settle(AppContext& context)
{
    const QVariant stored = context.userDefault(key());
    std::optional<double> number;
    bool ok = false;
    if (const double value = stored.toDouble(&ok); stored.isValid() && ok) {
        number = value;
    }
    const int seconds = UndoSendSetting::seconds(number);
    store(context, seconds);
    return seconds;
}

// Clamps without rounding to a multiple of the step: 28 up gives 30, 7 up gives 12, 7 down gives
// 5.
int stepped(int seconds, int direction)
{
    return std::clamp(seconds + direction * step, minimum, maximum);
}

void store(AppContext& context, int seconds)
{
    context.setUserDefault(key(), seconds);
}

}  // namespace corvane::UndoDelay
