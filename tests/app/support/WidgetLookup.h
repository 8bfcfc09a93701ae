#pragma once

#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

namespace corvane::testing {

// The named child of that type; a test failure naming it when there is none.
template <class Widget>
Widget* child(const QWidget& parent, const char* name)
{
    auto* widget = parent.findChild<Widget*>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

// Visible in its window, not merely not hidden.
inline bool shown(const QWidget* widget)
{
    return widget && widget->isVisibleTo(widget->window());
}

}  // namespace corvane::testing
