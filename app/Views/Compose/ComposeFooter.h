#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace corvane {

class ComposeSession;

// The bar under the body: the save state or the session's error, and the window's commands:
// insert a template, discard (asks first), attach (Shift+Ctrl+A) and send (Ctrl+Return, off while sending). GUI thread.
class ComposeFooter : public QWidget {
    Q_OBJECT

public:
    struct Actions {
        std::function<void()> templates;
        std::function<void()> discard;
        std::function<void()> attach;
        std::function<void()> send;
    };

    ComposeFooter(ComposeSession& session, Actions actions, QWidget* parent = nullptr);

    void refresh();
    // A control of the window placed just before the send button, in the order added.
    void addBeforeSend(QWidget* control);
    QLabel* status() const noexcept { return status_; }
    QPushButton* sendButton() const noexcept { return send_; }
    QPushButton* templateButton() const noexcept { return templates_; }

private:
    ComposeSession& session_;
    QLabel* status_;
    QPushButton* send_;
    QPushButton* templates_;
};

}  // namespace corvane
