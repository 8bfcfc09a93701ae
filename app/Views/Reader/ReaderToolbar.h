#pragma once

#include "App/Print/PrintScope.h"
#include "CoreModel/Mailbox.h"

#include <QToolBar>

#include <cstdint>
#include <functional>
#include <vector>

namespace corvane {

// The reader's toolbar for the shown message, in this order: reply, reply all and forward, flag or
// unflag, archive (its tooltip names the menu bar's key, which archives the shown message), trash,
// the move menu (only when there are targets), the print menu (a busy mark while a print is being
// prepared) and the plain-text toggle (only for a message with HTML). Every action is the host's.
// GUI thread.
class ReaderToolbar : public QToolBar {
    Q_OBJECT

public:
    struct Content {
        bool flagged = false;
        std::vector<Mailbox> moveTargets;
        bool hasHTML = false;
        bool showPlain = false;
        bool isPreparingPrint = false;
        // Messages in the shown message's thread; the thread entries need two.
        int threadCount = 1;
    };

    struct Actions {
        std::function<void()> reply;
        std::function<void()> replyAll;
        std::function<void()> forward;
        std::function<void()> toggleFlag;
        std::function<void()> archive;
        std::function<void()> trash;
        std::function<void(std::int64_t)> move;
        std::function<void(bool)> setShowPlain;
        std::function<void(PrintScope)> printMessage;
        std::function<void(PrintScope)> exportPDF;
    };

    explicit ReaderToolbar(Actions actions, QWidget* parent = nullptr);

    // Builds the items anew for the content.
    void show(const Content& content);

private:
    void addPrintMenu(const Content& content);
    // `name` names the action for tests.
    QAction* addButton(const QString& text, const char* name, const char* symbol, std::function<void()> action);

    Actions actions_;
};

}  // namespace corvane
