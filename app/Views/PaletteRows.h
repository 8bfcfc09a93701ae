#pragma once

#include "App/Palette/PaletteItem.h"

#include <QAbstractListModel>
#include <QStyledItemDelegate>

#include <vector>

namespace corvane {

// The palette's shown entries as a list model, with the index of the highlighted row.
class PaletteRows : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role { ItemRole = Qt::UserRole + 1, HighlightedRole };

    using QAbstractListModel::QAbstractListModel;

    void setItems(std::vector<PaletteItem> items);
    const std::vector<PaletteItem>& items() const noexcept { return items_; }
    void setHighlighted(int row);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    std::vector<PaletteItem> items_;
    int highlighted_ = 0;
};

// Draws one entry: icon, title, subtitle and, at the trailing edge, the key hint; the highlighted
// row on a rounded accent background.
class PaletteRowDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}  // namespace corvane
