#pragma once

#include <QLocale>
#include <QString>

#include <algorithm>
#include <climits>
#include <concepts>

namespace corvane {

// A count as the user's locale writes it, for the texts that show one.
template <std::integral Count>
QString localeNumber(Count value)
{
    return QLocale().toString(static_cast<qlonglong>(value));
}

// A count as qtTrId takes it to choose the plural form of a text that shows it.
template <std::integral Count>
int pluralCount(Count value)
{
    return static_cast<int>(std::clamp<long long>(static_cast<long long>(value), 0, INT_MAX));
}

}  // namespace corvane
