#pragma once

#include "Automation/MailRule.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QVBoxLayout;

namespace corvane {

class AppModel;
class RuleEditing;

// The sheet in which a rule is written or changed. It edits a copy: Cancel (or Escape) drops it,
// Save stores it and closes, and a refused save shows why in the button bar and keeps every
// change. GUI thread only.
class RuleEditorSheet : public QDialog {
    Q_OBJECT

public:
    static constexpr QSize size{560, 560};

    RuleEditorSheet(AppModel& model, MailRule rule, QWidget* parent = nullptr);

    RuleEditing& editing() noexcept { return *editing_; }

signals:
    // The rule was stored.
    void saved();

private:
    QWidget* buildRule();
    QWidget* buildConditions();
    QWidget* buildActions();
    QWidget* buildButtons();
    void showConditions();
    void showActions();
    void showState();

    AppModel& model_;
    RuleEditing* editing_;
    QLineEdit* name_ = nullptr;
    QComboBox* account_ = nullptr;
    QRadioButton* matchAll_ = nullptr;
    QRadioButton* matchAny_ = nullptr;
    QVBoxLayout* conditions_ = nullptr;
    QVBoxLayout* actions_ = nullptr;
    QCheckBox* stop_ = nullptr;
    QLabel* errorIcon_ = nullptr;
    QLabel* error_ = nullptr;
    QPushButton* save_ = nullptr;
};

}  // namespace corvane
