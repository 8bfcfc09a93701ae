#pragma once

#include <QLocale>
#include <QString>

#include <concepts>

namespace corvane {

// A count as the user's locale writes it, for the texts that show one.
template <std::integral Count>
QString localeNumber(Count value)
{
    return QLocale().toString(static_cast<qlonglong>(value));
}

}  // namespace corvane
