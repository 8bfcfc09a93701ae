#include "App/SelfTest/DiagnosticOutput.h"

#include <QSaveFile>

#include <cstdio>

namespace corvane::DiagnosticOutput {

std::optional<QString> write(const QString& path, const QByteArray& bytes)
{
    if (path.isEmpty()) {
        return QStringLiteral("tom sökväg");
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return file.errorString();
    }
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        return file.errorString();
    }
    return std::nullopt;
}

void reportUnwritten(const QString& path, const QString& reason)
{
    // One line whatever the path or the system's reason holds.
    QString text = QStringLiteral("corvane: kunde inte skriva %1: %2").arg(path, reason);
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QByteArray line = (text + QLatin1Char('\n')).toUtf8();
    std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stderr);
    std::fflush(stderr);
}

}  // namespace corvane::DiagnosticOutput
