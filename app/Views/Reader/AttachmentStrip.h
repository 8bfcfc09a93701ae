#pragma once

#include "CoreModel/Attachment.h"

#include <QLocale>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace corvane {

class AttachmentChip;

// The row of attachment chips above a message's body, in the order given, with the save-all
// control after it when the host offers one. Every action is the host's. GUI thread.
class AttachmentStrip : public QWidget {
    Q_OBJECT

public:
    struct SaveAll {
        // How many attachments saving the message, and saving its whole thread, would save.
        int messageCount = 0;
        int threadCount = 0;
        std::function<void()> saveMessage;
        std::function<void()> saveThread;
        // A save-all is running: the control is off.
        bool busy = false;
    };

    struct Actions {
        std::function<void(const Attachment&)> preview;
        std::function<void(const Attachment&)> save;
    };

    AttachmentStrip(const std::vector<Attachment>& attachments, Actions actions, std::optional<std::int64_t> loadingId,
        std::optional<SaveAll> saveAll, const QLocale& locale = QLocale(), QWidget* parent = nullptr);

    const std::vector<AttachmentChip*>& chips() const noexcept { return chips_; }
    // The save-all button, or nothing when none is offered.
    QWidget* saveAllControl() const noexcept { return saveAllControl_; }

private:
    QWidget* makeSaveAll(const SaveAll& saveAll, const QLocale& locale);

    std::vector<AttachmentChip*> chips_;
    QWidget* saveAllControl_ = nullptr;
};

}  // namespace corvane
