/*
 * Gives the words for a delay, with fixed texts for one day and a locale-written number put into
 * the text for other counts.
 */
#include "App/Automation/DaysText.h"

namespace corvane {

QString DaysText::text(const QLocale& locale) const
{
    if (days == 1) {
        return chosen ? qtTrId("followup.chosen.one") : qtTrId("followup.days.one");
    }
    const QString count = locale.toString(days);
    return chosen ? qtTrId("followup.chosen ").arg(count) : qtTrId("followup.days ").arg(count);
}

}  // namespace corvane
