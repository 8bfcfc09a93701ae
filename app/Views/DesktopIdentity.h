#pragma once

#include <QObject>
#include <QString>

class QGuiApplication;

namespace corvane {

// Ties the program's windows to its desktop entry, so that docks and window switchers show them
// under the entry's name and icon: the desktop file name (which Wayland compositors are told) and,
// on X11, the window class they match against the entry's StartupWMClass. Qt would name the class
// after the application name, which also names the settings, so each top-level window gets it
// here, once Qt has made its native window and before the window is mapped.
//
// GUI thread; lives as long as the application.
class DesktopIdentity : public QObject {
    Q_OBJECT

public:
    // `applicationId` is the desktop entry's name without ".desktop".
    DesktopIdentity(QGuiApplication& application, QString applicationId);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QByteArray windowClass_;
};

}  // namespace corvane
