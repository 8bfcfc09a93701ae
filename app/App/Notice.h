#pragma once

#include <QString>

namespace corvane {

// The short success or failure banner of the main window; it clears itself after a few seconds.
struct Notice {
    enum class Style { success, failure };

    // New for every notice, so a notice is told apart from a later one with the same text.
    QString id;
    // Already localised by whoever raised it.
    QString text;
    Style style = Style::success;

    friend bool operator==(const Notice&, const Notice&) = default;
};

}  // namespace corvane
