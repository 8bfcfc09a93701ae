/*
 * Turns the results of the self-test into its JSON report. report() converts the rows one by one
 * with toJSON() and keeps their order, and toJSON() gets the mode's name from text().
 */
#include "App/SelfTest/ReaderSelfTestRow.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace corvane {

QString ReaderSelfTestRow::text(Mode mode)
{
    // There is no default case, so the compiler can warn when a mode is added without a text. A
    // value outside the enumeration gives a null string.
    switch (mode) {
    case Mode::blocked:
        return QStringLiteral("blocked");
    case Mode::allowed:
        return QStringLiteral("allowed");
    case Mode::raw:
        return QStringLiteral("raw");
    }
    return {};
}

QJsonObject ReaderSelfTestRow::toJSON() const
{
    // QJsonObject keeps its keys sorted, as the report wants them.
    QJsonObject object{
        {QStringLiteral("fixture"), fixture},
        {QStringLiteral("mode"), text(mode)},
        {QStringLiteral("loaded"), loaded},
        {QStringLiteral("javaScriptRan"), javaScriptRan},
        {QStringLiteral("blockedNavigations"), QJsonArray::fromStringList(blockedNavigations)},
        {QStringLiteral("milliseconds"), static_cast<qint64>(milliseconds)},
    };
    // Zero and absent stay distinct: a count of 0 is written as 0, and only an empty optional
    // leaves its key out.
    const auto insertCount = [&object](const char* key, const std::optional<std::int64_t>& value) {
        if (value) {
            // Where std::int64_t is long and qint64 is long long, the conversion to QJsonValue
            // would be ambiguous without the cast.
            object.insert(QLatin1String(key), static_cast<qint64>(*value));
        }
    };
    insertCount("trackers", trackers);
    insertCount("remoteBlocked", remoteBlocked);
    insertCount("linkWarnings", linkWarnings);
    if (colorMode) {
        object.insert(QStringLiteral("colorMode"), *colorMode);
    }
    if (sanitizeError) {
        object.insert(QStringLiteral("sanitizeError"), *sanitizeError);
    }
    return object;
}

QByteArray ReaderSelfTestRow::report(const std::vector<ReaderSelfTestRow>& rows)
{
    // Without rows this stays an empty array, so the report is still valid JSON.
    QJsonArray array;
    for (const ReaderSelfTestRow& row : rows) {
        array.append(row.toJSON());
    }
    return QJsonDocument(array).toJson(QJsonDocument::Indented);
}

}  // namespace corvane
