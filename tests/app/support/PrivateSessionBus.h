#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QProcess>
#include <QString>

#include <vector>

namespace corvane::testing {

// A session bus of this test's own (dbus-daemon), so signals sent on it reach no desktop and
// nothing of the desktop reaches the test. Stopped when it goes.
class PrivateSessionBus {
public:
    PrivateSessionBus();
    ~PrivateSessionBus();
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    // A new connection to the bus under its own name; not connected when the daemon did not start.
    QDBusConnection connect(const QString& name) const;

private:
    QProcess daemon_;
    QString address_;
};

// Every signal of one interface and member that reaches the connection, in order of arrival.
class DBusSignalRecorder : public QObject {
    Q_OBJECT

public:
    // Listening has begun on the bus when the constructor returns.
    DBusSignalRecorder(QDBusConnection bus, const QString& interface, const QString& member);

    const std::vector<QDBusMessage>& received() const noexcept { return received_; }

private slots:
    void record(const QDBusMessage& message);

private:
    std::vector<QDBusMessage> received_;
};

}  // namespace corvane::testing
