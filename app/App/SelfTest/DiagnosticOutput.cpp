/*
 * Writes diagnostic files whole and words a failure for standard error. write() hands a failure
 * back as a value instead of printing it, and report() turns that value into text.
 */
#include "App/SelfTest/DiagnosticOutput.h"

#include <QSaveFile>

#include <cstdio>

namespace corvane::DiagnosticOutput {

std::optional<Unwritten> write(const QString& path, const QByteArray& bytes)
{
    if (path.isEmpty()) {
        return Unwritten{.path = path, .reason = QStringLiteral("tom sökväg")};
    }
    QSaveFile file(path);
    // The steps stop at the first failure, and a short write counts as one. Without a commit,
    // QSaveFile discards its temporary file and leaves an existing target untouched.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        return Unwritten{.path = path, .reason = file.errorString()};
    }
    return std::nullopt;
}

void report(const Unwritten& unwritten)
{
    // One line whatever the path or the system's reason holds.
    QString text = QStringLiteral("corvane: kunde inte skriva %1: %2").arg(unwritten.path, unwritten.reason);
    // Done before the closing newline is added, which must remain the only one.
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QByteArray line = (text + QLatin1Char('\n')).toUtf8();
    std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stderr);
    std::fflush(stderr);
}

}  // namespace corvane::DiagnosticOutput
