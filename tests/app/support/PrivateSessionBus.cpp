/*
 * Starts a dbus-daemon child process for a test and collects the signals sent on it. The address
 * the daemon prints is what connect() later dials, so the constructor has to wait for that line
 * first.
 */
#include "PrivateSessionBus.h"

#include <QDBusConnectionInterface>

namespace corvane::testing {

PrivateSessionBus::PrivateSessionBus()
{
    // With --nofork the bus stays the process daemon_ started, so terminate() reaches it.
    daemon_.start(QStringLiteral("dbus-daemon"),
        {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")});
    if (daemon_.waitForStarted() && daemon_.waitForReadyRead()) {
        // Trimmed because the line read still ends in its newline.
        address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    }
}

PrivateSessionBus::~PrivateSessionBus()
{
    daemon_.terminate();
    daemon_.waitForFinished();
}

QDBusConnection PrivateSessionBus::connect(const QString& name) const
{
    return QDBusConnection::connectToBus(address_, name);
}

DBusSignalRecorder::DBusSignalRecorder(QDBusConnection bus, const QString& interface, const QString& member)
{
    bus.connect(QString(), QString(), interface, member, this, SLOT(record(QDBusMessage)));
    // A blocking call after the match rule: the daemon has taken the rule once it answers.
    bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.DBus"));
}

void DBusSignalRecorder::record(const QDBusMessage& message)
{
    received_.push_back(message);
}

}  // namespace corvane::testing
