#pragma once

#include "Privacy/LinkWarning.h"

#include <QString>
#include <QUrl>

#include <optional>
#include <vector>

// Which deceptive-link warning a clicked link belongs to. The web engine hands over the link as it
// resolved it (scheme and host in lower case, "/" for an empty path, no default port), while a
// warning keeps the address as the message wrote it, so both are compared in one canonical form.
namespace corvane::LinkWarningMatch {

// The URL as the engine would resolve it; an empty text for one that does not parse.
QString canonical(const QUrl& url);

// The first warning whose address is the clicked one; nothing when none is.
std::optional<LinkWarning> warningFor(const QUrl& clicked, const std::vector<LinkWarning>& warnings);

}  // namespace corvane::LinkWarningMatch
