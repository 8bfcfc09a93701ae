/*
 * Turns addresses, dates and link warnings into display strings. The functions are independent of
 * one another and keep no state: each converts standard library values to Qt types and builds its
 * result from the arguments and, where needed, the given locale or the loaded translations.
 */
#include "App/Reader/ReaderTexts.h"

#include <QDateTime>
#include <QStringList>

namespace corvane::ReaderTexts {

QString format(const std::vector<EmailAddress>& addresses)
{
    QStringList pieces;
    for (const EmailAddress& address : addresses) {
        const QString bare = QString::fromStdString(address.address);
        if (address.name && !address.name->empty()) {
            pieces.append(QString::fromStdString(*address.name) + QLatin1String(" <") + bare + QLatin1Char('>'));
        } else {
            pieces.append(bare);
        }
    }
    return pieces.join(QLatin1String(", "));
}

QString formatDate(std::chrono::system_clock::time_point date, const QLocale& locale)
{
    // The cast drops fractions of a second, and the QDateTime made from the count is in the
    // system's local time zone.
    const QDateTime time = QDateTime::fromSecsSinceEpoch(
        std::chrono::duration_cast<std::chrono::seconds>(date.time_since_epoch()).count());
    return locale.toString(
        time, locale.dateFormat(QLocale::LongFormat) + QLatin1Char(' ') + locale.timeFormat(QLocale::ShortFormat));
}

QString warningMessage(const LinkWarning& warning)
{
    const QString actual = QString::fromStdString(warning.actualHost);
    switch (warning.reason) {
    case LinkWarning::Reason::textMismatch:
        // Both hosts go into one arg() call, so a "%2" inside the shown host is not taken for a
        // placeholder.
        return qtTrId("reader.links.alert.mismatch ")
            .arg(QString::fromStdString(warning.shownHost.value_or(std::string())), actual);
    case LinkWarning::Reason::punycode:
        return qtTrId("reader.links.alert.punycode ").arg(actual);
    case LinkWarning::Reason::ipAddress:
        return qtTrId("reader.links.alert.ip ").arg(actual);
    case LinkWarning::Reason::userInfo:
        return qtTrId("reader.links.alert.userInfo");
    }
    return actual;
}

}  // namespace corvane::ReaderTexts
