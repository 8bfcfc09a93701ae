#pragma once

#include <QKeySequence>
#include <QTextCursor>
#include <QWidget>

#include <functional>
#include <optional>

class QComboBox;
class QLineEdit;
class QToolButton;

namespace corvane {

class ComposeEditor;
class ComposeSession;

// The row of formatting controls above a rich body: bold, italic, underline (each also on its
// standard key, Ctrl+B, Ctrl+I and Ctrl+U), strikethrough, a bulleted list, a link editor in a
// popup, and the choice of rich or plain text. Each control runs one session command on the
// editor's cursor. GUI thread.
class ComposeFormatBar : public QWidget {
    Q_OBJECT

public:
    ComposeFormatBar(ComposeSession& session, ComposeEditor& editor, QWidget* parent = nullptr);

    // Opens the link popup with an empty field.
    void openLink();
    QWidget* linkPopup() const noexcept { return linkPopup_; }
    QLineEdit* linkField() const noexcept { return linkField_; }

private:
    // With `key`, the key runs the command as well while the editor has the focus.
    QToolButton* button(const QString& symbol, const QString& text, std::function<void(QTextCursor&)> command,
        std::optional<QKeySequence::StandardKey> key = std::nullopt);
    void applyLink(const QString& text);

    ComposeSession& session_;
    ComposeEditor& editor_;
    QToolButton* linkButton_ = nullptr;
    QWidget* linkPopup_ = nullptr;
    QLineEdit* linkField_ = nullptr;
};

}  // namespace corvane
