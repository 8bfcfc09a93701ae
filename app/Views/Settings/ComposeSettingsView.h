#pragma once

#include <QWidget>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;

namespace corvane {

class AppModel;
class SignatureEditor;

// The compose pane: the undo-send delay, settled into 5 to 30 seconds and written back each time
// the pane is shown, address-book suggestions, and each account's signature, edited here and
// stored by Save.
// GUI thread only.
class ComposeSettingsView : public QWidget {
    Q_OBJECT

public:
    explicit ComposeSettingsView(AppModel& model, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    // One press of the stepper, written at once.
    void stepUndo(int direction);
    void showUndo();
    void showAccounts();
    void showSignature();

    AppModel& model_;
    SignatureEditor* editor_;
    int undoSeconds_ = 0;
    QLabel* undoLabel_;
    QStackedWidget* signatures_;
    QComboBox* account_;
    QPlainTextEdit* text_;
    QLabel* note_;
    QPushButton* save_;
};

}  // namespace corvane
