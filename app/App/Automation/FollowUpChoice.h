#pragma once

#include <QLocale>
#include <QString>

#include <optional>

namespace corvane {

// What the compose window's follow-up menu shows for the window's choice of days, and how its
// entries change that choice: they act as one choice, and unticking the chosen one clears it.
struct FollowUpChoice {
    std::optional<int> days;

    // The button's text and symbol: "followup.menu" with a bell, or the chosen delay with a badge.
    QString labelText(const QLocale& locale) const;
    QString labelSymbol() const;
    // The "followup.off" entry shows only while a delay is chosen.
    bool offersOff() const { return days.has_value(); }
    bool isTicked(int choice) const { return days == choice; }
    // The choice after the entry for `choice` is ticked (`on`) or unticked.
    std::optional<int> toggled(int choice, bool on) const;
};

}  // namespace corvane
