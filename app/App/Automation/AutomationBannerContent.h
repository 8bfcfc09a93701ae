#pragma once

#include "Automation/FollowUp.h"
#include "Automation/Screener.h"

#include <QString>

#include <array>
#include <optional>
#include <string>

namespace corvane {

// Which of the reader's automation banners show for a message and what they say: the screener's
// question while its sender waits for a decision, and the follow-up reminder of a sent message,
// waiting or due. GUI thread (texts are looked up).
struct AutomationBannerContent {
    struct FollowUpBanner {
        bool due = false;
        QString symbol;
        // The send date when due, the due date and time while waiting.
        QString text;
    };

    // The day counts the due banner offers to remind again after.
    static constexpr std::array<int, 4> againDays{1, 2, 3, 7};

    // Empty: no screener banner.
    QString screenerDetail;
    std::optional<FollowUpBanner> followUp;

    bool showsScreener() const { return !screenerDetail.isEmpty(); }
    bool empty() const { return !showsScreener() && !followUp; }

    // `fromAddr` as the message stores it.
    static AutomationBannerContent make(const std::string& fromAddr, std::optional<Screener::Decision> decision,
        const std::optional<FollowUp::Reminder>& reminder);
};

}  // namespace corvane
