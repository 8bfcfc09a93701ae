#include "Views/DesktopIdentity.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

namespace corvane {

DesktopIdentity::DesktopIdentity(QGuiApplication& application, QString applicationId)
    : QObject(&application)
{
    QGuiApplication::setDesktopFileName(applicationId);
    // WM_CLASS holds two strings, each ending in a zero byte: the instance (the program's name, as
    // Qt gives it) and the class.
    windowClass_ = QFileInfo(QCoreApplication::applicationFilePath()).fileName().toLocal8Bit() + '\0'
        + applicationId.toLocal8Bit() + '\0';
    if (application.nativeInterface<QNativeInterface::QX11Application>()) {
        application.installEventFilter(this);
    }
}

bool DesktopIdentity::eventFilter(QObject* watched, QEvent* event)
{
    // A widget's show event comes after its native window exists and before it is mapped, when
    // window managers read the class.
    if (event->type() != QEvent::Show || !watched->isWidgetType()) {
        return false;
    }
    auto* widget = static_cast<QWidget*>(watched);
    if (!widget->isWindow() || !widget->windowHandle()) {
        return false;
    }
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection) {
        return false;
    }
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(widget->winId()),
        XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, static_cast<std::uint32_t>(windowClass_.size()),
        windowClass_.constData());
    xcb_flush(connection);
    return false;
}

}  // namespace corvane
