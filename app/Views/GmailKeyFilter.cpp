/*
 * Decides which key presses in the main window go to the single-key monitor before the focused
 * widget can take them. The event filter sits on the application and drops everything but a press
 * on the monitor's own window. For such a press it gathers what the monitor must know about focus
 * and open dialogs, and the monitor's answer decides whether the key travels on.
 */
#include "Views/GmailKeyFilter.h"

#include "App/Shortcuts/GmailKeyMonitor.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QKeySequenceEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>
#include <QWindow>

namespace corvane {

GmailKeyFilter::GmailKeyFilter(GmailKeyMonitor& monitor, QObject* parent)
    : QObject(parent)
    , monitor_(&monitor)
{
    // The guarded pointer is null from the moment the monitor dies, which covers key events that
    // arrive before this deferred deletion runs.
    connect(&monitor, &QObject::destroyed, this, &QObject::deleteLater);
}

void GmailKeyFilter::install(GmailKeyMonitor& monitor)
{
    if (monitor.install()) {
        qApp->installEventFilter(new GmailKeyFilter(monitor, qApp));
    }
}

bool GmailKeyFilter::editsText(const QWidget* widget)
{
    if (!widget) {
        return false;
    }
    if (const auto* combo = qobject_cast<const QComboBox*>(widget)) {
        return combo->isEditable();
    }
    return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QTextEdit*>(widget)
        || qobject_cast<const QPlainTextEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget)
        || qobject_cast<const QKeySequenceEdit*>(widget);
}

bool GmailKeyFilter::eventFilter(QObject* watched, QEvent* event)
{
    // The window gets each key first and hands it to its focused widget; watching windows only
    // sees every key once.
    if (event->type() != QEvent::KeyPress || !watched->isWindowType() || !monitor_) {
        return false;
    }
    const auto* key = static_cast<QKeyEvent*>(event);
    auto* window = qobject_cast<QWidget*>(monitor_->window());
    // Keys that produce no text, such as a lone Shift, pass through, and so do keys sent to
    // another top-level window.
    if (key->text().isEmpty() || !window || window->windowHandle() != watched) {
        return false;
    }
    const QList<QDialog*> dialogs = window->findChildren<QDialog*>();
    const GmailKeyMonitor::Focus focus{
        .sheetAttached
        = std::any_of(dialogs.begin(), dialogs.end(), [](const QDialog* dialog) { return dialog->isVisible(); }),
        .textFocused = editsText(window->focusWidget()),
    };
    // Returning true stops the event here.
    return monitor_->handleKey(key->text(), key->modifiers(), focus);
}

}  // namespace corvane
