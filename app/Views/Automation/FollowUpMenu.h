#pragma once

#include <QToolButton>

namespace corvane {

class ComposeSession;

// The compose footer's follow-up menu: after how many days the message comes back if nobody
// answers. One tickable entry per offered delay (a single choice; unticking the chosen one clears
// it) and "off" while one is chosen. It writes only the session's choice; the send reads it.
// Off while sending. GUI thread.
class FollowUpMenu : public QToolButton {
    Q_OBJECT

public:
    explicit FollowUpMenu(ComposeSession& session, QWidget* parent = nullptr);

    // Follows the session's choice and sending state.
    void refresh();

private:
    void rebuild();

    ComposeSession& session_;
};

}  // namespace corvane
