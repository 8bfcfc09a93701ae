#include "Views/FileManager.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace corvane::FileManager {

bool showItem(const std::filesystem::path& item)
{
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"), QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("ShowItems"));
    const QUrl url = QUrl::fromLocalFile(QString::fromStdString(item.string()));
    call << QStringList{url.toString()} << QString();
    // Not waited for: the file manager may take its time to start.
    return QDBusConnection::sessionBus().send(call);
}

}  // namespace corvane::FileManager
