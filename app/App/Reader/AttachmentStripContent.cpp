/*
 * Turns attachment data and counts into the texts and choices the attachment strip shows, with
 * numbers and sizes written in the given locale.
 */
#include "App/Reader/AttachmentStripContent.h"

#include "Attachments/AttachmentExport.h"

namespace corvane {

AttachmentChipContent AttachmentChipContent::make(const Attachment& attachment, const QLocale& locale)
{
    const bool risky = AttachmentExport::isRisky(attachment);
    // Sizes use SI units with one decimal, so 1500 bytes reads "1.5 kB" in an English locale.
    return {.name = QString::fromStdString(AttachmentExport::filename(attachment)),
        .size
        = attachment.size >= 1 ? locale.formattedDataSize(attachment.size, 1, QLocale::DataSizeSIFormat) : QString(),
        .risky = risky,
        .help = risky ? qtTrId("reader.attachment.risky") : qtTrId("reader.attachment.quickLook")};
}

SaveAllContent SaveAllContent::make(int messageCount, int threadCount, const QLocale& locale)
{
    // Examples as message and thread counts: 1 and 1 give no control, 1 and 4 the thread button, 3
    // and 3 the message button, 3 and 5 the menu. A thread with no more than the message would
    // save nothing extra.
    const bool threadAdds = threadCount >= 2 && threadCount > messageCount;
    const QString messageText = locale.toString(messageCount);
    const QString threadText = locale.toString(threadCount);
    SaveAllContent content;
    content.help = qtTrId("attachments.saveAll.help");
    // Returns a blank content, so the help text set above is dropped together with the control.
    if (messageCount < 2 && !threadAdds) {
        return {};
    }
    if (messageCount < 2) {
        content.control = Control::thread;
        content.label = qtTrId("attachments.saveAll.thread ").arg(threadText);
    } else if (!threadAdds) {
        content.control = Control::count;
        content.label = qtTrId("attachments.saveAll.count ").arg(messageText);
    } else {
        content.control = Control::menu;
        content.label = qtTrId("attachments.saveAll");
        content.messageEntry = qtTrId("attachments.saveAll.message ").arg(messageText);
        content.threadEntry = qtTrId("attachments.saveAll.thread ").arg(threadText);
    }
    return content;
}

}  // namespace corvane
