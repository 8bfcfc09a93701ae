#pragma once

#include "App/Shortcuts/GmailKeyMonitor.h"

#include <QObject>
#include <QPointer>

class QWidget;

namespace corvane {

// Hands the monitor every key typed in the main window before any widget of it sees the key, and
// swallows the ones the monitor uses. It watches the application's windows, so each key press
// reaches it once, on its window, after the menus' shortcuts had their turn.
class GmailKeyFilter : public QObject {
    Q_OBJECT

public:
    // Installs the filter on the application the first time only; it goes with the monitor.
    static void install(GmailKeyMonitor& monitor);

    // Whether a widget takes typed text: the single keys never reach past one.
    static bool editsText(const QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    GmailKeyFilter(GmailKeyMonitor& monitor, QObject* parent);

    QPointer<GmailKeyMonitor> monitor_;
};

}  // namespace corvane
