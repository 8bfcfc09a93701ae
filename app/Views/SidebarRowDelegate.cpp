#include "Views/SidebarRowDelegate.h"

#include "App/Sidebar/SidebarItem.h"
#include "Views/DesignTokens.h"
#include "Views/SidebarModel.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QIcon>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>

namespace corvane {

namespace {

SidebarItem::Kind kindOf(const QModelIndex& index)
{
    return SidebarItem::Kind(index.data(SidebarModel::KindRole).toInt());
}

}  // namespace

void SidebarRowDelegate::setDropTarget(const QModelIndex& index)
{
    const QModelIndex target = index.isValid() && kindOf(index) == SidebarItem::Kind::folder ? index : QModelIndex();
    if (target == dropTarget_) {
        return;
    }
    dropTarget_ = target;
    if (auto* view = qobject_cast<QAbstractItemView*>(parent())) {
        view->viewport()->update();
    }
}

void SidebarRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const SidebarItem::Kind kind = kindOf(index);
    // The banner widget placed on the row draws it.
    if (kind == SidebarItem::Kind::reauthBanner) {
        return;
    }
    if (kind == SidebarItem::Kind::accountHeader) {
        paintAccountHeader(painter, option, index);
        return;
    }
    if (index == dropTarget_) {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        QColor fill = DesignTokens::color(CVColor::accentDefault);
        fill.setAlphaF(dropFillOpacity);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(option.rect), 6, 6);
        painter->fillPath(shape, fill);
        painter->restore();
    }
    const qlonglong badge = index.data(SidebarModel::BadgeRole).toLongLong();
    const QString subtitle = index.data(SidebarModel::SubtitleRole).toString();
    QStyleOptionViewItem label = option;
    QString badgeText;
    int badgeWidth = 0;
    if (badge > 0) {
        badgeText = QLocale().toString(badge);
        badgeWidth = option.fontMetrics.horizontalAdvance(badgeText) + 12;
        label.rect.setRight(label.rect.right() - badgeWidth - 4);
    }
    // The base draws the mailbox name; the favourite's account name follows it in the caption style.
    QStyledItemDelegate::paint(painter, label, index);
    if (!subtitle.isEmpty()) {
        QStyleOptionViewItem named = label;
        initStyleOption(&named, index);
        const QWidget* widget = option.widget;
        const QStyle* style = widget ? widget->style() : QApplication::style();
        const QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, &named, widget);
        painter->save();
        QFont caption = option.font;
        caption.setPointSizeF(caption.pointSizeF() * 0.85);
        painter->setFont(caption);
        painter->setPen(DesignTokens::color(CVColor::textSecondary));
        const int offset = named.fontMetrics.horizontalAdvance(named.text) + subtitleSpacing;
        painter->drawText(text.adjusted(offset, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
            QFontMetrics(caption).elidedText(subtitle, Qt::ElideRight, std::max(0, text.width() - offset)));
        painter->restore();
    }
    if (badge > 0) {
        painter->save();
        painter->setPen(DesignTokens::color(CVColor::textSecondary));
        const QRect area(option.rect.right() - badgeWidth, option.rect.top(), badgeWidth, option.rect.height());
        painter->drawText(area, Qt::AlignCenter, badgeText);
        painter->restore();
    }
}

void SidebarRowDelegate::paintAccountHeader(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    const QWidget* widget = option.widget;
    const QStyle* style = widget ? widget->style() : QApplication::style();
    // The row's own background and selection, without its text and icon: those are laid out here.
    background.text.clear();
    background.icon = QIcon();
    style->drawControl(QStyle::CE_ItemViewItem, &background, painter, widget);

    const QRect area = style->subElementRect(QStyle::SE_ItemViewItemText, &background, widget)
                           .united(style->subElementRect(QStyle::SE_ItemViewItemDecoration, &background, widget));
    const int middle = option.rect.center().y();
    int left = area.left();
    const QIcon dot = index.data(Qt::DecorationRole).value<QIcon>();
    if (!dot.isNull()) {
        dot.paint(painter, QRect(left, middle - 4, 8, 8));
        left += 8 + headerSpacing;
    }
    const QVariantList marks = index.data(SidebarModel::MarksRole).toList();
    const int marksWidth = int(marks.size()) * (markSize + headerSpacing);
    QFont font = option.font;
    if (const QVariant chosen = index.data(Qt::FontRole); chosen.isValid()) {
        font = chosen.value<QFont>();
    }
    const QFontMetrics metrics(font);
    const QString name = metrics.elidedText(
        index.data(Qt::DisplayRole).toString(), Qt::ElideRight, std::max(0, option.rect.right() - left - marksWidth));
    painter->save();
    painter->setFont(font);
    painter->setPen(option.palette.color(
        option.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
    painter->drawText(QRect(left, option.rect.top(), metrics.horizontalAdvance(name) + 1, option.rect.height()),
        Qt::AlignVCenter | Qt::AlignLeft, name);
    painter->restore();
    left += metrics.horizontalAdvance(name);
    for (const QVariant& mark : marks) {
        left += headerSpacing;
        mark.value<QIcon>().paint(painter, QRect(left, middle - markSize / 2, markSize, markSize));
        left += markSize;
    }
}

}  // namespace corvane
