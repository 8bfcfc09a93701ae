#pragma once

#include "App/Reader/AttachmentSaving.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace corvane {

// What the save banner shows of a job, phase by phase; texts are localised.
struct SaveJobSummary {
    enum class Stage { preparing, saving, done };

    Stage stage = Stage::preparing;

    // Saving: "file N of M" with N the file being written, never above max(total, 1), and the bar.
    QString progressText;
    int barValue = 0;
    int barMaximum = 1;
    QString currentName;

    // Done.
    bool success = false;
    QString headline;
    std::int64_t problemCount = 0;
    // The toggle of the failure list, when there are problems.
    std::optional<QString> failureLink;
    // The failed files' names, then one line per message that could not be fetched.
    QStringList failureLines;
    bool canReveal = false;

    static SaveJobSummary of(const AttachmentSaving::Job& job);
};

}  // namespace corvane
