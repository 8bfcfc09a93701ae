#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <cstdint>

namespace corvane {

class SidebarState;

// The unified unread count on the desktop's launcher icon. Linux docks (KDE Plasma's task
// manager, Ubuntu's dock, Plank, Dash to Dock) read it from the com.canonical.Unity.LauncherEntry
// signal, keyed by the desktop entry, so the count is broadcast on the session bus each time it
// changes: shown from 1 up, hidden below. GUI thread only; the sidebar state outlives it.
class UnreadBadge : public QObject {
    Q_OBJECT

public:
    static inline const QString interface = QStringLiteral("com.canonical.Unity.LauncherEntry");
    // Both named after the application's id, as the desktop entry is.
    static const QString objectPath;
    static const QString applicationUri;

    UnreadBadge(const SidebarState& sidebar, QDBusConnection bus, QObject* parent = nullptr);

private:
    void publish(std::int64_t count);

    QDBusConnection bus_;
};

}  // namespace corvane
