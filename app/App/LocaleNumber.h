#pragma once

#include <QLocale>
#include <QString>

#include <cstdint>

namespace corvane {

// A count as the user's locale writes it, for the texts that show one.
inline QString localeNumber(std::int64_t value)
{
    return QLocale().toString(static_cast<qlonglong>(value));
}

}  // namespace corvane
