#pragma once

#include "CoreModel/Mailbox.h"

#include <QToolBar>

#include <cstdint>
#include <functional>
#include <vector>

namespace corvane {

// The reader's toolbar for the shown message, in this order: reply, reply all and forward (off
// until messages can be written), flag or unflag, archive (Ctrl+Alt+A), trash, the move menu (only
// when there are targets), the print menu (an indicator while a print is being prepared; the thread
// entries only for a thread of two or more) and the plain-text toggle (only for a message with
// HTML). Every action is the host's. GUI thread.
class ReaderToolbar : public QToolBar {
    Q_OBJECT

public:
    enum class PrintScope { message, thread };

    struct Content {
        bool flagged = false;
        std::vector<Mailbox> moveTargets;
        int threadCount = 0;
        bool preparingPrint = false;
        bool hasHTML = false;
        bool showPlain = false;
    };

    struct Actions {
        std::function<void()> toggleFlag;
        std::function<void()> archive;
        std::function<void()> trash;
        std::function<void(std::int64_t)> move;
        // Without them the print menu is absent.
        std::function<void(PrintScope)> print;
        std::function<void(PrintScope)> exportPDF;
        std::function<void(bool)> setShowPlain;
    };

    explicit ReaderToolbar(Actions actions, QWidget* parent = nullptr);

    // Builds the items anew for the content.
    void show(const Content& content);

private:
    QAction* addButton(const char* key, const char* symbol, std::function<void()> action);
    void addPrintMenu(const Content& content);

    Actions actions_;
};

}  // namespace corvane
