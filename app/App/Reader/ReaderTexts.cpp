#include "App/Reader/ReaderTexts.h"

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

QString warningMessage(const LinkWarning& warning)
{
    const QString actual = QString::fromStdString(warning.actualHost);
    switch (warning.reason) {
    case LinkWarning::Reason::textMismatch:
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
