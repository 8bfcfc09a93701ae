#include "App/Settings/VersionText.h"

namespace corvane {

QString versionText(const QString& version, const QString& build)
{
    const auto orDash = [](const QString& text) { return text.isEmpty() ? QStringLiteral("–") : text; };
    return qtTrId("settings.general.version ").arg(orDash(version), orDash(build));
}

}  // namespace corvane
