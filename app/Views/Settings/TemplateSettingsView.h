#pragma once

#include <QString>
#include <QWidget>

#include <utility>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace corvane {

class AppModel;
class TemplateEditor;

// The template pane: the stored templates on the left with add and remove, the selected one's
// name, subject and body on the right with Save (also Ctrl+S). The list is read each time the pane
// is shown. GUI thread only.
class TemplateSettingsView : public QWidget {
    Q_OBJECT

public:
    static constexpr int listWidth = 180;

    explicit TemplateSettingsView(AppModel& model, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildList();
    QWidget* buildEditor();
    void showState();

    TemplateEditor* editor_;
    // Id and name of each row the list shows.
    std::vector<std::pair<qlonglong, QString>> rows_;
    QListWidget* list_ = nullptr;
    QLabel* empty_ = nullptr;
    QToolButton* remove_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    QLineEdit* name_ = nullptr;
    QLineEdit* subject_ = nullptr;
    QPlainTextEdit* body_ = nullptr;
    QLabel* saved_ = nullptr;
    QPushButton* save_ = nullptr;
    QLabel* error_ = nullptr;
};

}  // namespace corvane
