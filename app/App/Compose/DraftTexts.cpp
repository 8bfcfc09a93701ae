/*
 * Supplies NewDraft with the translated lines it puts above quoted and forwarded text. Both
 * functions convert the UTF-8 strings to QString for the translation and back again, and share
 * shortDate() for their dates.
 */
#include "App/Compose/DraftTexts.h"

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringList>

namespace corvane {

namespace {

QString shortDate(NewDraft::TimePoint date)
{
    // Qt takes whole milliseconds since the epoch, so finer parts of the time are cut off; the
    // short format does not need them.
    const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch()).count();
    return QLocale().toString(QDateTime::fromMSecsSinceEpoch(milliseconds), QLocale::ShortFormat);
}

}  // namespace

NewDraft::Texts draftTexts()
{
    return NewDraft::Texts{
        .quoteHeader =
            [](NewDraft::TimePoint date, const std::string& sender) {
                return qtTrId("compose.quoteHeader ").arg(shortDate(date), QString::fromStdString(sender)).toStdString();
            },
        .forwardHeader =
            [](const NewDraft::ForwardHeader& header) {
                // The order here is the order in the message: heading, sender, date, subject,
                // recipients, one per line with no line break after the last.
                const QStringList lines{
                    qtTrId("compose.forward.header"),
                    qtTrId("compose.forward.from ").arg(QString::fromStdString(header.from)),
                    qtTrId("compose.forward.date ").arg(shortDate(header.date)),
                    qtTrId("compose.forward.subject ").arg(QString::fromStdString(header.subject)),
                    qtTrId("compose.forward.to ").arg(QString::fromStdString(header.to)),
                };
                return lines.join(QLatin1Char('\n')).toStdString();
            },
    };
}

}  // namespace corvane
