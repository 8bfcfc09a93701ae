/*
 * Builds the texts, symbols, colours and offers of a scheduled row from a send and its account, if
 * that still exists. The status and the offers are decided separately: the status looks at failure
 * first and then at the mode, the offers only at where the send is held.
 */
#include "App/Automation/ScheduledRowContent.h"

#include "App/Automation/ScheduleTexts.h"

#include <QStringList>

namespace corvane {

namespace {

QString recipientsText(const std::vector<EmailAddress>& recipients)
{
    QStringList names;
    for (const EmailAddress& recipient : recipients) {
        // A name can be present but empty, and the address is used then too.
        const bool named = recipient.name && !recipient.name->empty();
        names << QString::fromStdString(named ? *recipient.name : recipient.address);
    }
    return names.join(QStringLiteral(", "));
}

}  // namespace

ScheduledRowContent ScheduledRowContent::make(const ScheduledSend::Item& item, const std::optional<Account>& account,
    const ZonedCalendar& calendar, const QLocale& locale)
{
    ScheduledRowContent row;
    row.subject = item.subject.empty() ? qtTrId("reader.noSubject") : QString::fromStdString(item.subject);
    row.time = ScheduleTexts::dayAndTime(item.sendAt, calendar, locale);
    row.recipients = recipientsText(item.recipients);
    // Failure is tested before the mode, so a failed send shows the danger status even when the
    // provider was to send it.
    if (item.failed) {
        row.status = qtTrId("scheduled.failed");
        row.statusSymbol = QStringLiteral("exclamationmark.triangle.fill");
        row.statusColor = CVColor::statusDanger;
    } else if (item.mode == ScheduledSend::Mode::provider) {
        row.status = qtTrId("scheduled.mode.provider");
        row.statusSymbol = QStringLiteral("checkmark.icloud");
        row.statusColor = CVColor::textSecondary;
    } else {
        row.status = qtTrId("scheduled.mode.local");
        row.statusSymbol = QStringLiteral("desktopcomputer");
        row.statusColor = CVColor::statusWarning;
    }
    row.accountColor = account ? account->color : "indigo";
    // A failed send that is still queued keeps both offers, since failure plays no part here.
    const bool queued = item.source.kind == ScheduledSend::Source::Kind::queue;
    row.offersSendNow = queued;
    row.offersReschedule = queued;
    return row;
}

}  // namespace corvane
