#include "App/Automation/AutomationBannerContent.h"

#include "App/Automation/FollowUps.h"
#include "App/Automation/Snoozing.h"

#include <QLocale>

namespace corvane {

AutomationBannerContent AutomationBannerContent::make(const std::string& fromAddr,
    std::optional<Screener::Decision> decision, const std::optional<FollowUp::Reminder>& reminder)
{
    AutomationBannerContent content;
    if (decision == Screener::Decision::pending) {
        // Shown as stored: the user decides about exactly this address.
        content.screenerDetail = qtTrId("screener.banner.detail ").arg(QString::fromStdString(fromAddr));
    }
    // Answered and dismissed reminders are done with; only waiting and due ones speak.
    if (reminder && (reminder->state == FollowUp::State::due || reminder->state == FollowUp::State::waiting)) {
        const bool due = reminder->state == FollowUp::State::due;
        content.followUp = FollowUpBanner{
            .due = due,
            .symbol = due ? QStringLiteral("bell.badge.fill") : QStringLiteral("bell"),
            .text = due ? qtTrId("followup.banner.due ").arg(FollowUps::reminderDayText(reminder->sentAt))
                        : qtTrId("followup.banner.waiting ").arg(Snoozing::wakeTimeText(reminder->dueAt)),
        };
    }
    return content;
}

}  // namespace corvane
