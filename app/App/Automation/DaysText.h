#pragma once

#include <QLocale>
#include <QString>

namespace corvane {

// The words for a follow-up delay in days: an offer ("3 days") or the current choice
// ("In 3 days"), the count written for the locale.
struct DaysText {
    int days = 0;
    // The text of the current choice, not of an offer.
    bool chosen = false;

    QString text(const QLocale& locale) const;
};

}  // namespace corvane
