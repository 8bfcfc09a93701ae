#pragma once

#include <QPersistentModelIndex>
#include <QStyledItemDelegate>

namespace corvane {

// Draws the sidebar's rows: the unread badge at a row's trailing edge (nothing for 0); a
// favourite's account name 4 points after its title; an account header as its colour dot, name,
// attention mark and paused mark in one row 8 points apart; and, while a drag hovers over a
// folder row, a rounded accent fill (favourites and headers show none).
class SidebarRowDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    static constexpr int headerSpacing = 8;
    static constexpr int subtitleSpacing = 4;
    static constexpr int markSize = 14;
    static constexpr qreal dropFillOpacity = 0.18;

    using QStyledItemDelegate::QStyledItemDelegate;

    // The folder row a drag hovers over; an invalid index for none.
    void setDropTarget(const QModelIndex& index);
    const QPersistentModelIndex& dropTarget() const noexcept { return dropTarget_; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    void paintAccountHeader(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;

    QPersistentModelIndex dropTarget_;
};

}  // namespace corvane
