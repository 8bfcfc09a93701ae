/*
 * Paints the rows by hand over the style's own item background and answers tool tip requests for
 * them. The view calls the overrides, which keep no state between calls and work from the option,
 * the index and the model's item. Shared geometry ties them together: downloadMark() places the
 * drawn mark and also bounds its tool tip, while sizeHint() reserves the height that paint()
 * fills. The margins and the gap between the two text lines are therefore repeated and have to
 * change together.
 */
#include "Views/Attachments/AttachmentRowDelegate.h"

#include "App/Attachments/AttachmentListModel.h"
#include "Attachments/AttachmentExport.h"
#include "Attachments/AttachmentQuarantine.h"
#include "Views/DesignTokens.h"
#include "Views/Icons.h"
#include "Views/Reader/AttachmentIcon.h"
#include "Views/Reader/ReaderStyle.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

namespace corvane {

namespace {

constexpr int iconSize = 32;
constexpr int cellSpacing = 8;
constexpr int inset = 2;
constexpr int markSize = 14;
const QString middleDot = QStringLiteral(" \u00B7 ");

}  // namespace

// The separator goes only between entries, so a detail missing from the list leaves no stray dot.
QString AttachmentRowDelegate::secondLine(const AttachmentItem& item)
{
    return AttachmentListModel::details(item).join(middleDot);
}

QRect AttachmentRowDelegate::downloadMark(const QRect& row)
{
    // These margins match those in paint(). For a row at 0,0 of 300 by 44, the area runs from x 6
    // to 293 and its centre is y 21, so the mark starts at 279,14.
    const QRect area = row.adjusted(6, inset, -6, -inset);
    return {area.right() - markSize, area.center().y() - markSize / 2, markSize, markSize};
}

bool AttachmentRowDelegate::helpEvent(
    QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option, const QModelIndex& index)
{
    const auto* model = qobject_cast<const AttachmentListModel*>(index.model());
    // The model is tested before item() is called on it; other events and positions fall through
    // to the base class.
    if (event->type() == QEvent::ToolTip && model && !model->item(index.row()).isDownloaded
        && downloadMark(option.rect).contains(event->pos())) {
        QToolTip::showText(event->globalPos(), qtTrId("attachments.notDownloaded"), view);
        return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

QSize AttachmentRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    // With a name line of 17 and a caption of 14, the text needs 33, which beats the icon's 32,
    // and the row becomes 33 + 4 + 6 = 43 high.
    const int text = option.fontMetrics.height() + 2 + QFontMetrics(ReaderStyle::caption(option.font)).height();
    return {200, std::max(iconSize, text) + 2 * inset + 6};
}

void AttachmentRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto* model = qobject_cast<const AttachmentListModel*>(index.model());
    if (!model) {
        return;
    }
    const AttachmentItem& item = model->item(index.row());
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    // The style draws the background without the text, which would otherwise show beneath the two
    // lines drawn below.
    background.text.clear();
    QApplication::style()->drawControl(QStyle::CE_ItemViewItem, &background, painter, option.widget);

    painter->save();
    const bool selected = option.state & QStyle::State_Selected;
    const QColor primary = option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
    const QColor secondary = selected ? primary : DesignTokens::color(CVColor::textSecondary);
    QRect area = option.rect.adjusted(6, inset, -6, -inset);

    const QString name = QString::fromStdString(AttachmentExport::filename(item.attachment));
    const QRect iconRect(area.left(), area.center().y() - iconSize / 2, iconSize, iconSize);
    AttachmentIcon::icon(name).paint(painter, iconRect);
    int right = area.right();
    if (!item.isDownloaded) {
        const QRect mark = downloadMark(option.rect);
        Icons::tinted(QStringLiteral("icloud.and.arrow.down"), secondary).paint(painter, mark);
        // Both text lines end before the mark; without one they may run to the edge of the area.
        right = mark.left() - cellSpacing;
    }
    const int left = iconRect.right() + cellSpacing;

    // First line: the name cut in the middle, then the risk mark after it.
    const QFontMetrics nameMetrics(option.font);
    const QFont caption = ReaderStyle::caption(option.font);
    const QFontMetrics captionMetrics(caption);
    const int textHeight = nameMetrics.height() + 2 + captionMetrics.height();
    const int top = area.center().y() - textHeight / 2;
    // The test reads the stored name, not the display name drawn here.
    const bool risky = AttachmentQuarantine::isRisky(item.attachment.filename);
    // Room for the shield and its gap is taken off before eliding, so a long name can't push it
    // into the download mark. From left 45 to right 271, a risky name gets 226 - 18 = 208.
    const int nameWidth = std::max(0, right - left - (risky ? markSize + 4 : 0));
    const QString shown = nameMetrics.elidedText(name, Qt::ElideMiddle, nameWidth);
    painter->setFont(option.font);
    painter->setPen(primary);
    painter->drawText(QRect(left, top, nameWidth, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter, shown);
    if (risky) {
        // Measured from the elided text, so the shield follows a short name directly.
        const int x = left + nameMetrics.horizontalAdvance(shown) + 4;
        Icons::tinted(QStringLiteral("exclamationmark.shield"), DesignTokens::color(CVColor::statusWarning))
            .paint(painter, QRect(x, top + (nameMetrics.height() - markSize) / 2, markSize, markSize));
    }

    // Second line: the account colour bar, then sender, date and size.
    const int lineTop = top + nameMetrics.height() + 2;
    const QRectF bar(left, lineTop + (captionMetrics.height() - 10) / 2.0, 3, 10);
    QPainterPath barPath;
    barPath.addRoundedRect(bar, 1.5, 1.5);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->fillPath(barPath, DesignTokens::accountColor(item.accountColor));
    painter->setFont(caption);
    painter->setPen(secondary);
    const int textLeft = left + 3 + 4;
    painter->drawText(QRect(textLeft, lineTop, std::max(0, right - textLeft), captionMetrics.height()),
        Qt::AlignLeft | Qt::AlignVCenter,
        captionMetrics.elidedText(secondLine(item), Qt::ElideRight, std::max(0, right - textLeft)));
    painter->restore();
}

}  // namespace corvane
