/*
 * Checks that windows opened while a DesktopIdentity exists carry the desktop entry's name as
 * their X11 class. The identity is created first, then a plain widget and a dialog are shown, and
 * the property is read back from the X server rather than from Qt. It needs a running X11 session.
 */
#include "Views/DesktopIdentity.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QWidget>
#include <QtTest/QTest>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace corvane::testing {
namespace {

// The window's WM_CLASS as the X server holds it.
QByteArray windowClassOf(const QWidget& window)
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11->connection();
    // The length counts 32-bit units, so 256 allows up to 1024 bytes. winId() creates the native
    // window if there is none yet.
    const xcb_get_property_cookie_t cookie = xcb_get_property(connection, 0,
        static_cast<xcb_window_t>(window.winId()), XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256);
    // xcb hands over a malloc'ed reply that the caller must release with free.
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(connection, cookie, nullptr), &std::free);
    if (!reply) {
        return {};
    }
    return QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())),
        xcb_get_property_value_length(reply.get()));
}

TEST(DesktopIdentityTest, EveryTopLevelWindowCarriesTheDesktopEntrysNameAsItsX11Class)
{
    ASSERT_TRUE(qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) << "runs on X11 (Xvfb)";
    auto* identity = new DesktopIdentity(*qGuiApp, QStringLiteral("app.corvane.Corvane"));
    EXPECT_EQ(QGuiApplication::desktopFileName(), QStringLiteral("app.corvane.Corvane"));

    QWidget main;
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    QDialog second;
    second.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&second));
    // The class has 19 characters, 21 bytes with its two zeros. The length is passed explicitly
    // because a C string would end at the first zero.
    for (const QWidget* window : {static_cast<QWidget*>(&main), static_cast<QWidget*>(&second)}) {
        const QByteArray windowClass = windowClassOf(*window);
        // The instance, then the class, each ending in a zero byte.
        EXPECT_TRUE(windowClass.endsWith(QByteArray("\0app.corvane.Corvane\0", 21))) << windowClass.toStdString();
        EXPECT_FALSE(windowClass.startsWith('\0'));
    }
    delete identity;
}

}  // namespace
}  // namespace corvane::testing
