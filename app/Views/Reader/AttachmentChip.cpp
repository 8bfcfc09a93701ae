/*
 * Builds one attachment's chip as a single row: icon, then name over size, then at most one mark.
 * Its texts and its risk flag come from content_, which is computed once from the attachment and
 * locale. The chip does no previewing or saving itself; clicks and menu entries call the two
 * callbacks, which have to be set. Nothing here updates a chip after construction, so a changed
 * loading state needs a new one.
 */
#include "Views/Reader/AttachmentChip.h"

#include "Views/DesignTokens.h"
#include "Views/Icons.h"
#include "Views/PlainLabel.h"
#include "Views/PlainToolTip.h"
#include "Views/Reader/AttachmentIcon.h"
#include "Views/Reader/ReaderStyle.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QProgressBar>
#include <QVBoxLayout>

namespace corvane {

namespace {

QColor chipBackground()
{
    QColor color = DesignTokens::color(CVColor::textSecondary);
    color.setAlphaF(0.08f);
    return color;
}

constexpr int chipIconSize = 24;
constexpr int chipSpacing = 8;
constexpr int markSize = 16;

}  // namespace

AttachmentChip::AttachmentChip(const Attachment& attachment, bool loading, std::function<void()> preview,
    std::function<void()> save, const QLocale& locale, QWidget* parent)
    : RoundedPanel(chipBackground(), 8, parent)
    , attachment_(attachment)
    , content_(AttachmentChipContent::make(attachment, locale))
    , preview_(std::move(preview))
    , save_(std::move(save))
{
    setObjectName(QStringLiteral("attachmentChip"));
    Icons::ensureTheme();
    setCursor(Qt::PointingHandCursor);
    setToolTip(plainToolTip(content_.help));
    // The 24 pixels are the row's left and right margins of 12 each, so the chip is at most 264
    // wide.
    setMaximumWidth(contentWidth + 24);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(chipSpacing);
    row->addWidget(new AttachmentIcon(content_.name, chipIconSize, this));

    auto* lines = new QVBoxLayout;
    lines->setSpacing(0);
    auto* name = new PlainLabel(this);
    name->setObjectName(QStringLiteral("name"));
    // Cut in the middle, so the extension stays in view.
    const int nameWidth = contentWidth - chipIconSize - 2 * chipSpacing - markSize;
    // The name gets 240 - 24 - 2 * 8 - 16 = 184 pixels. The mark's 16 are set aside even when no
    // mark is shown, so a name is cut at the same width in each state.
    name->setText(name->fontMetrics().elidedText(content_.name, Qt::ElideMiddle, nameWidth));
    lines->addWidget(name);
    if (!content_.size.isEmpty()) {
        auto* size = new PlainLabel(content_.size, this);
        size->setObjectName(QStringLiteral("size"));
        size->setFont(ReaderStyle::caption(font()));
        ReaderStyle::secondaryText(*size);
        lines->addWidget(size);
    }
    row->addLayout(lines, 1);

    // Loading comes first: a risky attachment shows its warning mark only while it is not being
    // prepared.
    if (loading) {
        auto* busy = new QProgressBar(this);
        busy->setObjectName(QStringLiteral("busy"));
        // An empty range makes the bar a moving busy indicator without a percentage.
        busy->setRange(0, 0);
        busy->setTextVisible(false);
        busy->setFixedSize(markSize, 6);
        row->addWidget(busy);
    } else if (content_.risky) {
        auto* mark = new PlainLabel(this);
        mark->setObjectName(QStringLiteral("risky"));
        mark->setAccessibleName(qtTrId("reader.attachment.risky"));
        mark->setPixmap(
            Icons::tinted(QStringLiteral("exclamationmark.shield"), DesignTokens::color(CVColor::statusWarning))
                .pixmap(markSize, markSize));
        row->addWidget(mark);
    }
}

void AttachmentChip::mouseReleaseEvent(QMouseEvent* event)
{
    // Qt sends the release to the widget that was pressed, even when the pointer has left it. The
    // test lets the user drag off the chip to call off the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        preview_();
    }
}

void AttachmentChip::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    connect(menu.addAction(qtTrId("reader.attachment.quickLook")), &QAction::triggered, this, [this] { preview_(); });
    connect(menu.addAction(qtTrId("reader.attachment.save")), &QAction::triggered, this, [this] { save_(); });
    menu.exec(event->globalPos());
}

}  // namespace corvane
