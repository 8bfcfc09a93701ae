#pragma once

#include <QString>

namespace corvane {

// The general pane's version value: one localised text with the version and the build, each "–"
// when empty.
QString versionText(const QString& version, const QString& build);
// That text for the version and build this program was built as.
QString builtVersionText();

}  // namespace corvane
