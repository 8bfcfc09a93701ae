/*
 * Turns a setup target into compact JSON and back. Absent fields are left out when writing, and
 * when reading a field of the wrong type throws instead of being skipped. An account id keeps its
 * full 64 bits both ways.
 */
#include "App/Accounts/AccountSetupTarget.h"

#include "CoreModel/EnumRawValues.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>

#include <array>
#include <limits>
#include <string_view>
#include <utility>

namespace corvane {

// A specialization has to be declared before its first use, so this stands above the conversions
// below. A new guide needs a row here and a larger array size; changing a name makes values
// already encoded with it unreadable.
template <>
struct EnumRawValues<AccountSetupTarget::Guide> {
    static constexpr std::string_view typeName = "AccountSetupTarget.Guide";
    static constexpr std::array<std::pair<AccountSetupTarget::Guide, std::string_view>, 2> cases{{
        {AccountSetupTarget::Guide::icloud, "icloud"},
        {AccountSetupTarget::Guide::gmail, "gmail"},
    }};
};

namespace {

const QString guideKey = QStringLiteral("guide");
const QString accountIdKey = QStringLiteral("accountId");

std::optional<std::int64_t> integerValue(const QJsonValue& value)
{
    if (!value.isDouble()) {
        return std::nullopt;
    }
    // Whole numbers the parser read as integers keep all 64 bits; others must be whole and in range.
    constexpr std::int64_t sentinel = std::numeric_limits<std::int64_t>::min();
    // The default comes back for anything that is not a whole number in range. So 42 returns at
    // once, while 1.5 gives the sentinel, fails the comparison below and ends as nothing.
    const std::int64_t integer = value.toInteger(sentinel);
    if (integer != sentinel) {
        return integer;
    }
    const double number = value.toDouble();
    // The smallest 64-bit integer is itself a valid value that looks like the sentinel. It is a
    // power of two and so exact as a double, which lets this comparison recognise it.
    if (number == static_cast<double>(sentinel)) {
        return sentinel;
    }
    return std::nullopt;
}

}  // namespace

QByteArray AccountSetupTarget::encoded() const
{
    QJsonObject object;
    if (guide) {
        object.insert(guideKey, QString::fromLatin1(toString(*guide)));
    }
    if (accountId) {
        // std::int64_t is long on some platforms, which would make the choice of QJsonValue
        // constructor ambiguous; the cast settles it.
        object.insert(accountIdKey, QJsonValue(static_cast<qint64>(*accountId)));
    }
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

AccountSetupTarget AccountSetupTarget::decoded(const QByteArray& json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        throw DecodingError("account setup target: not a JSON object");
    }
    const QJsonObject object = document.object();
    AccountSetupTarget target;
    if (const QJsonValue value = object.value(guideKey); !value.isUndefined() && !value.isNull()) {
        const auto guide = value.isString() ? enumFromString<Guide>(value.toString().toStdString()) : std::nullopt;
        // Dropping an unknown guide instead would turn {"guide":"other"} into the empty target,
        // which stands for a different window.
        if (!guide) {
            throw DecodingError("account setup target: \"guide\" is not a known guide");
        }
        target.guide = guide;
    }
    if (const QJsonValue value = object.value(accountIdKey); !value.isUndefined() && !value.isNull()) {
        const auto accountId = integerValue(value);
        if (!accountId) {
            throw DecodingError("account setup target: \"accountId\" is not an integer");
        }
        target.accountId = accountId;
    }
    return target;
}

}  // namespace corvane
