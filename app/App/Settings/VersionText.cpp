/*
 * Formats the version and build as one display text, with a dash standing in for an empty value.
 */
#include "App/Settings/VersionText.h"

#include "App/BuildSettings.h"

#include <string_view>

namespace corvane {

QString versionText(const QString& version, const QString& build)
{
    const auto orDash = [](const QString& text) { return text.isEmpty() ? QStringLiteral("–") : text; };
    return qtTrId("settings.general.version ").arg(orDash(version), orDash(build));
}

QString builtVersionText()
{
    const auto text = [](std::string_view value) {
        // The size is passed along because a string_view need not end in a null character.
        return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
    };
    return versionText(text(BuildSettings::applicationVersion), text(BuildSettings::applicationBuild));
}

}  // namespace corvane
