/*
 * Draws the draft's attachments as a row of chips with an optional size warning below. The
 * constructor builds the fixed frame once; refresh() then reads the session and replaces the
 * chips, the warning and the strip's own visibility. A chip's remove button only tells the
 * session, so the strip shows a change when refresh() is next called.
 */
#include "Views/Compose/ComposeAttachmentStrip.h"

#include "App/Compose/ComposeSession.h"
#include "Views/DesignTokens.h"
#include "Views/Icons.h"
#include "Views/PlainLabel.h"
#include "Views/PlainToolTip.h"
#include "Views/Reader/AttachmentIcon.h"
#include "Views/Reader/ReaderStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace corvane {

namespace {

// Uses decimal units and one decimal place in the user's locale, so 1,500,000 reads as 1.5 MB in
// English. That matches the decimal limit in largeTotal.
QString bytes(std::int64_t size)
{
    return QLocale().formattedDataSize(size, 1, QLocale::DataSizeSIFormat);
}

}  // namespace

ComposeAttachmentStrip::ComposeAttachmentStrip(ComposeSession& session, QWidget* parent)
    : QWidget(parent)
    , session_(session)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 8, 0, 8);
    column->setSpacing(4);
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* row = new QWidget;
    chips_ = new QHBoxLayout(row);
    chips_->setContentsMargins(12, 0, 12, 0);
    chips_->setSpacing(8);
    scroll->setWidget(row);
    // The height is fixed and the vertical bar is off, so a long row of chips scrolls sideways
    // only.
    scroll->setFixedHeight(56);
    const QColor warningColour = DesignTokens::color(CVColor::statusWarning);
    warning_ = new QWidget;
    warning_->setObjectName(QStringLiteral("composeSizeWarning"));
    auto* warningRow = new QHBoxLayout(warning_);
    warningRow->setContentsMargins(12, 0, 12, 0);
    warningRow->setSpacing(4);
    auto* symbol = new QLabel;
    symbol->setObjectName(QStringLiteral("symbol"));
    symbol->setProperty("symbol", QStringLiteral("exclamationmark.triangle"));
    symbol->setPixmap(Icons::tinted(QStringLiteral("exclamationmark.triangle"), warningColour).pixmap(12, 12));
    warningText_ = new PlainLabel;
    warningText_->setFont(ReaderStyle::caption(warningText_->font()));
    warningText_->setStyleSheet(QStringLiteral("color: %1;").arg(warningColour.name()));
    warningRow->addWidget(symbol);
    warningRow->addWidget(warningText_, 1);
    column->addWidget(scroll);
    // The warning gets its parent here. refresh() may show it, and a widget shown without a parent
    // would open as a window of its own, so refresh() comes last.
    column->addWidget(warning_);
    refresh();
}

// Returns a chip without a parent; adding it to the row's layout gives it one, and refresh()
// deletes it on the next rebuild.
QWidget* ComposeAttachmentStrip::chip(const ComposeAttachment& attachment)
{
    auto* chip = new QWidget;
    chip->setObjectName("composeChip");
    chip->setAttribute(Qt::WA_StyledBackground);
    // The selector limits the background to the chip itself, so the labels and the button inside
    // do not inherit it.
    chip->setStyleSheet(QStringLiteral("#composeChip { background: %1; border-radius: 6px; }")
                            .arg(DesignTokens::color(CVColor::bgSunken).name()));
    chip->setMaximumWidth(chipWidth);
    auto* row = new QHBoxLayout(chip);
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(4);
    row->addWidget(new AttachmentIcon(attachment.filename, 20));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto* name = new PlainLabel;
    name->setObjectName(QStringLiteral("composeChipName"));
    name->setToolTip(plainToolTip(attachment.filename));
    // The width left for the name: 220 less 16 for the side margins, 20 for the icon, two gaps of
    // 4 and 20 for the button gives 156. A risky file also needs its 14-pixel mark and another gap
    // of 4, which leaves 138. Changing a size or spacing in this method means changing this sum
    // too.
    const int room = chipWidth - 16 - 20 - 4 - 4 - 20 - (attachment.risky ? 18 : 0);
    // The name is cut once, for this fixed width; the tooltip holds it in full.
    name->setText(name->fontMetrics().elidedText(attachment.filename, Qt::ElideMiddle, room));
    auto* size = new PlainLabel(attachment.missing ? qtTrId("compose.attach.missing") : bytes(attachment.size));
    size->setObjectName(QStringLiteral("composeChipSize"));
    size->setFont(ReaderStyle::caption(size->font()));
    const ColorToken& tone = attachment.missing ? CVColor::statusWarning : CVColor::textSecondary;
    size->setStyleSheet(QStringLiteral("color: %1;").arg(DesignTokens::color(tone).name()));
    texts->addWidget(name);
    texts->addWidget(size);
    row->addLayout(texts, 1);
    if (attachment.risky) {
        auto* mark = new PlainLabel;
        mark->setPixmap(Icons::tinted("exclamationmark.triangle.fill", DesignTokens::color(CVColor::statusWarning))
                            .pixmap(14, 14));
        mark->setToolTip(qtTrId("reader.attachment.risky"));
        row->addWidget(mark);
    }
    auto* remove = new QToolButton;
    remove->setAutoRaise(true);
    remove->setIcon(Icons::tinted("xmark.circle.fill", DesignTokens::color(CVColor::textTertiary)));
    remove->setAccessibleName(qtTrId("compose.attach.remove ").arg(attachment.filename));
    // The id is copied because the attachment is only a reference to an element of the list
    // refresh() is looping over, and the click comes much later.
    connect(remove, &QToolButton::clicked, this, [this, id = attachment.id] { session_.removeAttachment(id); });
    row->addWidget(remove);
    return chip;
}

void ComposeAttachmentStrip::refresh()
{
    // Taking an item out of a layout deletes neither the item nor its widget, so both are deleted
    // here. The trailing stretch is taken as well; it has no widget, and deleting null does
    // nothing. That is why the stretch is added again after the chips.
    while (QLayoutItem* item = chips_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const auto attachments = session_.attachments();
    for (const auto& attachment : attachments) {
        chips_->addWidget(chip(attachment));
    }
    chips_->addStretch();
    const std::int64_t total = session_.totalAttachmentBytes();
    // The limit itself is still allowed: 25,000,000 bytes show no warning, 25,000,001 do.
    warning_->setVisible(total > largeTotal);
    warningText_->setText(qtTrId("compose.attach.large ").arg(bytes(total)));
    setVisible(!attachments.empty());
}

}  // namespace corvane
