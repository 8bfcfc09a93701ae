#pragma once

#include "App/Reader/AttachmentStripContent.h"
#include "CoreModel/Attachment.h"
#include "Views/Reader/RoundedPanel.h"

#include <QLocale>

#include <functional>

namespace corvane {

// One attachment of the reader's strip: its icon, the name it is saved under (cut in the middle
// when long) and size, a busy mark while the host prepares it, else a warning mark when opening it
// could run code. A click previews it; its context menu previews or saves it. GUI thread.
class AttachmentChip : public RoundedPanel {
    Q_OBJECT

public:
    // The row inside the chip is at most this wide; the chip adds its padding.
    static constexpr int contentWidth = 240;

    AttachmentChip(const Attachment& attachment, bool loading, std::function<void()> preview,
        std::function<void()> save, const QLocale& locale = QLocale(), QWidget* parent = nullptr);

    const Attachment& attachment() const noexcept { return attachment_; }
    const AttachmentChipContent& content() const noexcept { return content_; }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    Attachment attachment_;
    AttachmentChipContent content_;
    std::function<void()> preview_;
    std::function<void()> save_;
};

}  // namespace corvane
