#pragma once

#include "QtEventLoop.h"

#include <QDir>
#include <QImage>
#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

namespace corvane::testing {

// Saves what the widget shows, once pending events are handled, as NAME.png in the test
// target's CORVANE_SCREENSHOT_DIR, for a person to look at.
inline void saveShot(QWidget& widget, const char* name)
{
    processPendingEvents();
    const QImage shot = widget.grab().toImage();
    ASSERT_FALSE(shot.isNull());
    QDir().mkpath(CORVANE_SCREENSHOT_DIR);
    EXPECT_TRUE(shot.save(QStringLiteral(CORVANE_SCREENSHOT_DIR "/%1.png").arg(QString::fromLatin1(name))));
}

}  // namespace corvane::testing
