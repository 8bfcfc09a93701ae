/*
 * Supplies the mails of the reader self-test: the files of a folder, their text and the built-in
 * canary. Texts from read() and canaryText() still hold their placeholders until fill() puts the
 * probe's address in. Nothing here reports an error: a bad folder, file or probe gives an empty
 * result.
 */
#include "App/SelfTest/ReaderSelfTestFixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>

namespace corvane::ReaderSelfTestFixtures {

QString canaryText()
{
    // The script sets data-js to "ran" and the image's error handler sets it to "onerror". Both
    // write the same attribute, so the mark shows which of them ran last.
    return QStringLiteral("<p>Kanarie</p>"
                          "<script>document.documentElement.setAttribute('data-js','ran');window.__cvRan='yes';"
                          "fetch('{{PROBE}}/xss/canary-fetch');new Image().src='{{PROBE}}/xss/canary-image';</script>"
                          "<img src=x onerror=\"document.documentElement.setAttribute('data-js','onerror')\">");
}

QByteArray inlinePNG()
{
    return QByteArray::fromBase64(
        "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg==");
}

const QSet<QString>& snapshotFixtures()
{
    static const QSet<QString> names{QStringLiteral("12-tracking-pixels"), QStringLiteral("13-remote-images"),
        QStringLiteral("14-phishing-links"), QStringLiteral("21-dark-mode-aware"),
        QStringLiteral("22-styled-newsletter"), QStringLiteral("23-plain-html")};
    return names;
}

QStringList fixtureFiles(const QString& folder)
{
    const QDir directory(folder);
    QStringList files;
    // Left unsorted here because the list is sorted below. suffix() is the part after the last
    // dot, so "a.b.html" counts as a fixture.
    for (const QFileInfo& entry :
        directory.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted)) {
        // Exactly "html": "HTML" and "htm" are not fixtures.
        if (entry.suffix() == QLatin1String("html")) {
            files.append(entry.absoluteFilePath());
        }
    }
    // QString's operator< compares code units, so the order does not depend on the locale:
    // "Z.html" comes before "a.html".
    std::stable_sort(files.begin(), files.end(),
        [](const QString& a, const QString& b) { return QFileInfo(a).fileName() < QFileInfo(b).fileName(); });
    return files;
}

QString read(const QString& path)
{
    QFile file(path);
    return QString::fromUtf8(file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
}

QString probeHost(const QString& probe)
{
    // Strict parsing rejects a malformed probe instead of correcting it. A bare "localhost" does
    // parse, but as a path without a host, so it gives an empty result too.
    const QUrl url(probe, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) {
        return {};
    }
    return url.port() == -1 ? url.host() : url.host() + QLatin1Char(':') + QString::number(url.port());
}

QString fill(const QString& text, const QString& probe)
{
    QString filled = text;
    // This does not touch "{{PROBEHOST}}", since the closing braces must follow "PROBE" directly.
    filled.replace(QLatin1String("{{PROBE}}"), probe);
    filled.replace(QLatin1String("{{PROBEHOST}}"), probeHost(probe));
    return filled;
}

}  // namespace corvane::ReaderSelfTestFixtures
