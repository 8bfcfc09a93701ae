#pragma once

#include "CoreModel/Attachment.h"

#include <QLocale>
#include <QString>

namespace corvane {

// What one attachment chip shows. GUI thread (texts are looked up).
struct AttachmentChipContent {
    // The name it is shown and saved under (decoded, made safe, given its type's extension).
    QString name;
    // The size in the locale's file-size wording; empty for a size below one byte.
    QString size;
    // Opening it could run code: the stored or the shown name has a risky extension.
    bool risky = false;
    // The chip's hover help.
    QString help;

    static AttachmentChipContent make(const Attachment& attachment, const QLocale& locale);
};

// The save-all control beside the chips, chosen by how many attachments saving the message and
// saving its whole thread would save.
struct SaveAllContent {
    enum class Control {
        none,
        thread,  // one button that saves the thread
        count,   // one button that saves the message
        menu,    // a button that saves the message, with a menu to save the message or the thread
    };

    Control control = Control::none;
    // The label of the button (thread, count) or of the menu button (menu).
    QString label;
    // The menu's entries (menu only).
    QString messageEntry;
    QString threadEntry;
    QString help;

    // The thread adds something when it holds at least two attachments and more than the message.
    static SaveAllContent make(int messageCount, int threadCount, const QLocale& locale);
};

}  // namespace corvane
