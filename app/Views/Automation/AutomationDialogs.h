#pragma once

#include "Views/Automation/CustomSnoozeSheet.h"
#include "Views/Automation/ScreenerFolderSheet.h"

#include <QObject>
#include <QPointer>

class QWidget;

namespace corvane {

class AppModel;

// Presents the automation requests of the model on a window: the custom snooze sheet while the
// snooze picker holds a request, the block sheet while a block waits for its folder. Each sheet
// clears its request when it closes, however it closes; a request withdrawn elsewhere closes it.
// GUI thread only.
class AutomationDialogs : public QObject {
    Q_OBJECT

public:
    AutomationDialogs(AppModel& model, QWidget* window);

    CustomSnoozeSheet* snoozeSheet() const { return snooze_; }
    ScreenerFolderSheet* blockSheet() const { return block_; }

private:
    void showSnoozePicker();
    void showBlockRequest();

    AppModel& model_;
    QWidget* window_;
    QPointer<CustomSnoozeSheet> snooze_;
    QPointer<ScreenerFolderSheet> block_;
};

}  // namespace corvane
