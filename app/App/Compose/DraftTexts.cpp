#include "App/Compose/DraftTexts.h"

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringList>

namespace corvane {

namespace {

QString text(const std::string& value)
{
    return QString::fromStdString(value);
}

QString shortDate(NewDraft::TimePoint date)
{
    const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch()).count();
    return QLocale().toString(QDateTime::fromMSecsSinceEpoch(milliseconds), QLocale::ShortFormat);
}

}  // namespace

NewDraft::Texts draftTexts()
{
    return NewDraft::Texts{
        .quoteHeader =
            [](NewDraft::TimePoint date, const std::string& sender) {
                return qtTrId("compose.quoteHeader ").arg(shortDate(date), text(sender)).toStdString();
            },
        .forwardHeader =
            [](const NewDraft::ForwardHeader& header) {
                const QStringList lines{
                    qtTrId("compose.forward.header"),
                    qtTrId("compose.forward.from ").arg(text(header.from)),
                    qtTrId("compose.forward.date ").arg(shortDate(header.date)),
                    qtTrId("compose.forward.subject ").arg(text(header.subject)),
                    qtTrId("compose.forward.to ").arg(text(header.to)),
                };
                return lines.join(QLatin1Char('\n')).toStdString();
            },
    };
}

}  // namespace corvane
