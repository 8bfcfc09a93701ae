/*
 * Derives the menu button's look from the chosen delay and works out the next choice when an entry
 * is ticked or unticked.
 */
#include "App/Automation/FollowUpChoice.h"

#include "App/Automation/DaysText.h"

namespace corvane {

QString FollowUpChoice::labelText(const QLocale& locale) const
{
    return days ? DaysText{*days, true}.text(locale) : qtTrId("followup.menu");
}

QString FollowUpChoice::labelSymbol() const
{
    return days ? QStringLiteral("bell.badge") : QStringLiteral("bell");
}

std::optional<int> FollowUpChoice::toggled(int choice, bool on) const
{
    if (on) {
        return choice;
    }
    // With 3 chosen, unticking 3 clears the choice, while unticking 7 leaves it at 3.
    return days == choice ? std::nullopt : days;
}

}  // namespace corvane
