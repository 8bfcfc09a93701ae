#pragma once

// Reading and clicking a message web view as a person would: scripts of the test's own evaluated
// in the application's world (which runs with page script switched off) and mouse clicks on the
// middle of an element. Needs a real display (the reader tests' Xvfb).
#include "QtEventLoop.h"
#include "Views/Reader/MailWebView.h"

#include <QApplication>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineScript>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>

namespace corvane::testing {

inline bool waitForLoad(MailWebView& view)
{
    bool finished = false;
    QObject::connect(view.page(), &QWebEnginePage::loadFinished, &view, [&finished] { finished = true; });
    const bool loaded = processEventsUntil([&finished] { return finished; }, std::chrono::seconds(20));
    QObject::disconnect(view.page(), &QWebEnginePage::loadFinished, &view, nullptr);
    return loaded;
}

inline QVariant evaluate(MailWebView& view, const QString& script)
{
    const auto result = std::make_shared<std::optional<QVariant>>();
    view.page()->runJavaScript(
        script, QWebEngineScript::ApplicationWorld, [result](const QVariant& value) { *result = value; });
    EXPECT_TRUE(processEventsUntil([result] { return result->has_value(); })) << script.toStdString();
    return result->value_or(QVariant());
}

// Clicks the middle of the element the selector finds.
inline void click(MailWebView& view, const QString& selector)
{
    const QVariantList box = evaluate(view,
        QStringLiteral("(() => { const r = document.querySelector('%1').getBoundingClientRect();"
                       " return [r.left + r.width / 2, r.top + r.height / 2]; })()")
            .arg(selector))
                                 .toList();
    ASSERT_EQ(box.size(), 2) << selector.toStdString();
    // Apart from the click before, so the engine sees no double click.
    QTest::qWait(QApplication::doubleClickInterval() + 100);
    QTest::mouseClick(view.focusProxy(), Qt::LeftButton, {}, QPoint(box[0].toInt(), box[1].toInt()));
}

}  // namespace corvane::testing
