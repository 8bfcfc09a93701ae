/*
 * Turns addresses in the document into links once text typed after them shows they are finished.
 * Each change scans the blocks that the added text touches and merges the link format into the
 * same undo step.
 */
#include "App/Compose/AutoLinks.h"

#include "Compose/LinkDetection.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace corvane {

AutoLinks::AutoLinks(QTextDocument& document, QObject* parent)
    : QObject(parent)
    , document_(document)
{
    connect(&document_, &QTextDocument::contentsChange, this, &AutoLinks::contentsChange);
}

void AutoLinks::contentsChange(int position, int, int added)
{
    if (applying_ || added == 0) {
        return;
    }
    const int typedEnd = position + added;
    QTextCursor edit(&document_);
    bool joined = false;
    const QTextBlock last = document_.findBlock(typedEnd);
    for (QTextBlock block = document_.findBlock(position); block.isValid(); block = block.next()) {
        const std::u16string text = block.text().toStdU16String();
        for (const auto& found : LinkDetection::find(text)) {
            const int start = block.position() + static_cast<int>(found.start);
            // A space typed after an address at 0 to 20 gives position 20 and typedEnd 21, so end
            // 20 passes. Its last letter gave typedEnd 20, and it was skipped.
            const int end = start + static_cast<int>(found.length);
            // A word still being typed, or one the edit did not reach, stays as it is.
            if (end >= typedEnd || end < position) {
                continue;
            }
            QTextCursor probe(&document_);
            // charFormat() describes the character before the cursor, hence one past start.
            probe.setPosition(start + 1);
            if (probe.charFormat().isAnchor() || probe.charFormat().isImageFormat()) {
                continue;
            }
            if (!joined) {
                applying_ = true;
                edit.joinPreviousEditBlock();
                joined = true;
            }
            edit.setPosition(start);
            edit.setPosition(end, QTextCursor::KeepAnchor);
            QTextCharFormat link;
            link.setAnchor(true);
            link.setAnchorHref(QString::fromStdString(found.url));
            edit.mergeCharFormat(link);
        }
        if (block == last) {
            break;
        }
    }
    if (joined) {
        // Ending the block sends the change signal, so applying_ must still be set to keep this
        // slot from running again.
        edit.endEditBlock();
        applying_ = false;
    }
}

}  // namespace corvane
