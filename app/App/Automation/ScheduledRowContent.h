#pragma once

#include "Automation/ScheduledSend.h"
#include "CVTokens.h"
#include "CoreModel/Account.h"
#include "Platform/ZonedCalendar.h"

#include <QLocale>
#include <QString>

#include <optional>
#include <string>

namespace corvane {

// What one row of the scheduled list says and offers; the row draws exactly this.
struct ScheduledRowContent {
    QString subject;
    // Weekday, day, month and time of day of the send.
    QString time;
    // Display names, or addresses where there is none, joined by ", ".
    QString recipients;
    QString status;
    QString statusSymbol;
    ColorToken statusColor;
    // The stored account colour: "indigo" for an account that is gone.
    std::string accountColor;
    // Queued sends can be sent now and moved; every send can be cancelled.
    bool offersSendNow = false;
    bool offersReschedule = false;

    static ScheduledRowContent make(const ScheduledSend::Item& item, const std::optional<Account>& account,
        const ZonedCalendar& calendar, const QLocale& locale);
};

}  // namespace corvane
