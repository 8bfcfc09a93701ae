/*
 * Holds the palette's entries with one highlighted row, and paints them. The model announces a
 * reset for new items and a data change for a moved highlight, which makes the view repaint. The
 * delegate takes the highlight through data() but reads the full entry straight from items(), so
 * it works only on a PaletteRows model. It divides a row by shrinking one rectangle: the icon goes
 * first, then the key hint, then the title, and the subtitle gets the rest.
 */
#include "Views/PaletteRows.h"

#include "Views/CommandKeys.h"
#include "Views/DesignTokens.h"
#include "Views/Icons.h"

#include <QFontDatabase>
#include <QPainter>
#include <QPainterPath>

namespace corvane {

namespace {

constexpr int iconWidth = 20;
constexpr int spacing = 8;
constexpr int verticalPadding = 2;
constexpr int horizontalPadding = 8;
constexpr qreal highlightRadius = 6;

// Scales with the list's font: 13 points give 11.05.
QFont captionFont(const QFont& base)
{
    QFont font = base;
    font.setPointSizeF(base.pointSizeF() * 0.85);
    return font;
}

QFont hintFont(const QFont& base)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(base.pointSizeF() * 0.92);
    return font;
}

}  // namespace

void PaletteRows::setItems(std::vector<PaletteItem> items)
{
    beginResetModel();
    items_ = std::move(items);
    // Set before the reset ends, so a view that reads the model again already finds the first row
    // highlighted. For an empty list the value stays 0 without a row to match.
    highlighted_ = 0;
    endResetModel();
}

// Reports only the row that loses the highlight and the one that gains it. A row outside the list
// is stored but not reported: going from 2 to -1 repaints row 2 and leaves no row highlighted.
void PaletteRows::setHighlighted(int row)
{
    if (row == highlighted_) {
        return;
    }
    const int old = highlighted_;
    highlighted_ = row;
    for (const int changed : {old, row}) {
        if (changed >= 0 && changed < rowCount()) {
            emit dataChanged(index(changed), index(changed), {HighlightedRole});
        }
    }
}

int PaletteRows::rowCount(const QModelIndex& parent) const
{
    // A flat list: the entries have no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : static_cast<int>(items_.size());
}

QVariant PaletteRows::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const PaletteItem& item = items_[static_cast<std::size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        // Title and subtitle are joined, so assistive technology reads both: "Archive" with "Mail"
        // becomes "Archive, Mail".
        return item.subtitle ? item.title + QStringLiteral(", ") + *item.subtitle : item.title;
    case HighlightedRole:
        return index.row() == highlighted_;
    default:
        return {};
    }
}

void PaletteRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Yields null for any other model, such as a proxy placed in between; the row is then left
    // unpainted.
    const auto* rows = qobject_cast<const PaletteRows*>(index.model());
    if (!rows || index.row() >= rows->rowCount()) {
        return;
    }
    const PaletteItem& item = rows->items()[static_cast<std::size_t>(index.row())];
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (index.data(PaletteRows::HighlightedRole).toBool()) {
        QColor background = DesignTokens::color(CVColor::accentDefault);
        // Mostly transparent, so the title keeps its contrast on the accent colour.
        background.setAlphaF(0.15F);
        QPainterPath path;
        path.addRoundedRect(QRectF(option.rect), highlightRadius, highlightRadius);
        painter->fillPath(path, background);
    }
    const QColor secondary = DesignTokens::color(CVColor::textSecondary);
    // What is still free in the row; each part below takes its share from it.
    QRect rest = option.rect.adjusted(horizontalPadding, verticalPadding, -horizontalPadding, -verticalPadding);
    const QRect iconRect(rest.left(), rest.top(), iconWidth, rest.height());
    Icons::tinted(item.systemImage, secondary).paint(painter, iconRect.adjusted(2, 0, -2, 0));
    rest.setLeft(iconRect.right() + 1 + spacing);

    // Handled before the title, so that a long title is shortened and the key hint stays whole.
    // With a right edge of 400, a hint 50 wide and the gap of 8, the title has to end at 342.
    if (item.keys) {
        const QFont font = hintFont(option.font);
        const QString keys = nativeKeys(*item.keys);
        const int width = QFontMetrics(font).horizontalAdvance(keys);
        painter->setFont(font);
        painter->setPen(secondary);
        painter->drawText(QRect(rest.right() - width, rest.top(), width, rest.height()), Qt::AlignVCenter, keys);
        rest.setRight(rest.right() - width - spacing);
    }
    painter->setFont(option.font);
    painter->setPen(option.palette.color(QPalette::Text));
    const QFontMetrics titleMetrics(option.font);
    const QString title = titleMetrics.elidedText(item.title, Qt::ElideRight, rest.width());
    painter->drawText(rest, Qt::AlignVCenter | Qt::AlignLeft, title);
    if (item.subtitle) {
        // Advances by the width of the shortened title, the one actually drawn, so the subtitle
        // follows directly after it.
        rest.setLeft(rest.left() + titleMetrics.horizontalAdvance(title) + spacing);
        const QFont font = captionFont(option.font);
        painter->setFont(font);
        painter->setPen(secondary);
        painter->drawText(rest, Qt::AlignVCenter | Qt::AlignLeft,
            QFontMetrics(font).elidedText(*item.subtitle, Qt::ElideRight, rest.width()));
    }
    painter->restore();
}

QSize PaletteRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    // The icon width doubles as the least line height. A 17 high font gives 20 + 4 + 6 = 30, a 24
    // high one gives 34.
    const int line = std::max(QFontMetrics(option.font).height(), iconWidth);
    return {option.rect.width(), line + 2 * verticalPadding + 6};
}

}  // namespace corvane
