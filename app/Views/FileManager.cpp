/*
 * Shows files in the desktop's file manager by sending ShowItems over the session bus. showItem()
 * sends without looking for a service first, while showItems() asks hasFileManager() and otherwise
 * opens the first item's parent folder. Paths travel as file URLs in both cases.
 */
#include "Views/FileManager.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace corvane::FileManager {

namespace {

const QString service = QStringLiteral("org.freedesktop.FileManager1");

QUrl urlOf(const std::filesystem::path& path)
{
    return QUrl::fromLocalFile(QString::fromStdString(path.string()));
}

// True means the message was queued, not that a file manager acted on it.
bool callShowItems(const QStringList& urls)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        service, QStringLiteral("/org/freedesktop/FileManager1"), service, QStringLiteral("ShowItems"));
    call << urls << QString();
    // Not waited for: the file manager may take its time to start.
    return QDBusConnection::sessionBus().send(call);
}

// A service that is not running still counts if the bus can start it on demand. A failed
// registration query yields false, so the check goes on to that list.
bool hasFileManager()
{
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    if (!bus) {
        return false;
    }
    if (bus->isServiceRegistered(service).value()) {
        return true;
    }
    const QDBusReply<QStringList> activatable = bus->activatableServiceNames();
    return activatable.isValid() && activatable.value().contains(service);
}

}  // namespace

bool showItem(const std::filesystem::path& item)
{
    return callShowItems({urlOf(item).toString()});
}

bool showItems(const std::vector<std::filesystem::path>& items)
{
    if (items.empty()) {
        return false;
    }
    if (hasFileManager()) {
        QStringList urls;
        for (const std::filesystem::path& item : items) {
            urls << urlOf(item).toString();
        }
        return callShowItems(urls);
    }
    // Only the folder, which the user chose, goes to the desktop's handler.
    return QDesktopServices::openUrl(urlOf(items.front().parent_path()));
}

}  // namespace corvane::FileManager
