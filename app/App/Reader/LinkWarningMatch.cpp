/*
 * Finds the warning for a clicked link by bringing both addresses to one canonical text and
 * comparing those.
 */
#include "App/Reader/LinkWarningMatch.h"

namespace corvane::LinkWarningMatch {

namespace {

// Gives -1 for other schemes, the same value QUrl uses for a URL without a port.
int defaultPort(const QString& scheme)
{
    if (scheme == QLatin1String("http")) {
        return 80;
    }
    if (scheme == QLatin1String("https")) {
        return 443;
    }
    return -1;
}

}  // namespace

QString canonical(const QUrl& url)
{
    if (!url.isValid() || url.isEmpty()) {
        return {};
    }
    QUrl resolved = url.adjusted(QUrl::NormalizePathSegments);
    resolved.setScheme(resolved.scheme().toLower());
    resolved.setHost(resolved.host().toLower());
    if (resolved.port() != -1 && resolved.port() == defaultPort(resolved.scheme())) {
        resolved.setPort(-1);
    }
    if (defaultPort(resolved.scheme()) != -1 && resolved.path().isEmpty()) {
        resolved.setPath(QStringLiteral("/"));
    }
    // Encoded, with the host in its ASCII form, as the engine sends it.
    return QString::fromLatin1(resolved.toEncoded());
}

std::optional<LinkWarning> warningFor(const QUrl& clicked, const std::vector<LinkWarning>& warnings)
{
    const QString target = canonical(clicked);
    // Without this, an unparsable click would match a warning whose own address is unparsable, as
    // both give an empty text.
    if (target.isEmpty()) {
        return std::nullopt;
    }
    for (const LinkWarning& warning : warnings) {
        if (canonical(QUrl(QString::fromStdString(warning.url))) == target) {
            return warning;
        }
    }
    return std::nullopt;
}

}  // namespace corvane::LinkWarningMatch
