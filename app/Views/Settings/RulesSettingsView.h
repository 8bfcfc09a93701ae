#pragma once

#include "Automation/MailRule.h"

#include <QWidget>

class QLabel;
class QListWidget;
class QPushButton;

namespace corvane {

class AppModel;
class RuleEditorSheet;

// The rules pane: the stored rules in the order they run, each switched on or off, edited in the
// editor sheet, run now or deleted; rows are dragged into a new order, which is stored. The list
// is read each time the pane is shown and after every change made here. GUI thread only.
class RulesSettingsView : public QWidget {
    Q_OBJECT

public:
    static constexpr int listMinimumHeight = 160;

    explicit RulesSettingsView(AppModel& model, QWidget* parent = nullptr);

    // The editor sheet while it is open.
    RuleEditorSheet* editor() const noexcept { return editor_; }
    // Opens the editor on a copy of the rule.
    void edit(const MailRule& rule);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showRules();

    AppModel& model_;
    QListWidget* list_;
    QLabel* empty_;
    QPushButton* runAll_;
    RuleEditorSheet* editor_ = nullptr;
};

}  // namespace corvane
