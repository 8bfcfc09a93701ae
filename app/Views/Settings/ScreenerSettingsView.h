#pragma once

#include "App/Automation/AutomationReads.h"
#include "CoreModel/Account.h"

#include <QWidget>

class QVBoxLayout;

namespace corvane {

class AppModel;

// The screener's settings pane: per account, the screener on or off, the folder blocked senders'
// mail goes to, and the blocked senders, each of which can be forgotten. Every change goes
// through the model; the pane shows what is stored, read again when it is shown, after each of
// its own changes, when the automation revision moves and when accounts come or go. GUI thread.
class ScreenerSettingsView : public QWidget {
    Q_OBJECT

public:
    explicit ScreenerSettingsView(AppModel& model, QWidget* parent = nullptr);

    // Reads the settings and blocked senders again; nothing while the store is not ready.
    void reload();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showPane(const AutomationReads::ScreenerPane& pane);
    QWidget* accountSection(const Account& account, const AutomationReads::ScreenerPane& pane);

    AppModel& model_;
    // The accounts' sections, rebuilt after every read.
    QWidget* sections_;
};

}  // namespace corvane
