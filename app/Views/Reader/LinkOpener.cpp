/*
 * Decides which links may leave the program and passes them to a replaceable desktop function.
 * open() sends on only what openable() returns, which for mailto can differ from the URL that was
 * clicked.
 */
#include "Views/Reader/LinkOpener.h"

#include "Platform/Log.h"

#include <QDesktopServices>
#include <QUrlQuery>

namespace corvane {

namespace {

bool isMailField(const QString& name)
{
    static const QStringList fields{QStringLiteral("to"), QStringLiteral("cc"), QStringLiteral("bcc"),
        QStringLiteral("subject"), QStringLiteral("body"), QStringLiteral("in-reply-to")};
    return fields.contains(name.toLower());
}

}  // namespace

LinkOpener::LinkOpener()
    : LinkOpener(&QDesktopServices::openUrl)
{
}

LinkOpener::LinkOpener(Desktop desktop)
    : desktop_(std::move(desktop))
{
}

std::optional<QUrl> LinkOpener::openable(const QUrl& url)
{
    if (!url.isValid()) {
        return std::nullopt;
    }
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
        return url.host().isEmpty() ? std::nullopt : std::optional(url);
    }
    if (scheme != QLatin1String("mailto")) {
        return std::nullopt;
    }
    QUrlQuery kept;
    for (const auto& [name, value] : QUrlQuery(url).queryItems(QUrl::FullyEncoded)) {
        // Names are decoded for the comparison only; the pair is kept encoded, so a "%26" inside a
        // value does not turn into a separator. "?subject=Hi&attach=x" becomes "?subject=Hi".
        if (isMailField(QUrl::fromPercentEncoding(name.toUtf8()))) {
            kept.addQueryItem(name, value);
        }
    }
    QUrl mail(url);
    if (kept.isEmpty()) {
        // A null query removes the question mark as well.
        mail.setQuery(QString());
    } else {
        mail.setQuery(kept.query(QUrl::FullyEncoded), QUrl::StrictMode);
    }
    return mail;
}

bool LinkOpener::open(const QUrl& url) const
{
    const std::optional<QUrl> target = openable(url);
    if (!target) {
        Log::warning("reader", "En länk med schemat " + url.scheme().toStdString() + " öppnades inte");
        return false;
    }
    return desktop_(*target);
}

}  // namespace corvane
