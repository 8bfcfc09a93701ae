#pragma once

#include "QtEventLoop.h"
#include "TestPaths.h"

#include <QDir>
#include <QImage>
#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

namespace corvane::testing {

// Where the screenshot NAME is saved, as NAME.png: one folder of the build for every test program,
// made here if missing, for a person to look at.
inline QString screenshotPath(const QString& name)
{
    const QString folder = QString::fromStdString(buildPath("tests/app/Views/screenshots"));
    QDir().mkpath(folder);
    return folder + QLatin1Char('/') + name + QStringLiteral(".png");
}

// Saves what the widget shows, once pending events are handled, as the screenshot NAME.
inline void saveShot(QWidget& widget, const char* name)
{
    processPendingEvents();
    const QImage shot = widget.grab().toImage();
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(shot.save(screenshotPath(QString::fromLatin1(name))));
}

}  // namespace corvane::testing
