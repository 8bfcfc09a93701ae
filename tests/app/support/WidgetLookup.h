#pragma once

#include <QString>
#include <QTextDocument>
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

// The text a Qt tooltip shows for this tooltip: like QToolTip, markup read as such when Qt takes
// the text for rich text, any other text as it is.
inline QString shownToolTip(const QString& toolTip)
{
    if (!Qt::mightBeRichText(toolTip)) {
        return toolTip;
    }
    QTextDocument document;
    document.setHtml(toolTip);
    return document.toPlainText();
}

}  // namespace corvane::testing
