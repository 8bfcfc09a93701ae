#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace corvane {

class ComposeSession;

// The bar under the body: the save state or the session's error, and the window's commands:
// discard (asks first), attach (Shift+Ctrl+A) and send (Ctrl+Return, off while sending). GUI thread.
class ComposeFooter : public QWidget {
    Q_OBJECT

public:
    struct Actions {
        std::function<void()> discard;
        std::function<void()> attach;
        std::function<void()> send;
    };

    ComposeFooter(ComposeSession& session, Actions actions, QWidget* parent = nullptr);

    void refresh();
    QLabel* status() const noexcept { return status_; }
    QPushButton* sendButton() const noexcept { return send_; }

private:
    ComposeSession& session_;
    QLabel* status_;
    QPushButton* send_;
};

}  // namespace corvane
