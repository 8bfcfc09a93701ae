#pragma once

#include "Attachments/AttachmentItem.h"

#include <QString>
#include <QStyledItemDelegate>

namespace corvane {

// Draws one row of the attachment library: the file's icon, its display name (cut in the middle)
// with a shield in the warning colour when the stored name is of a risky type, and below the
// account colour, sender, date and size; a download mark in the secondary colour, with its help,
// when the bytes are not stored. The rows come from an
// AttachmentListModel. GUI thread.
class AttachmentRowDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Sender, middle dot, date (day, short month, year) and, for a size above 0, another dot and
    // the size.
    static QString secondLine(const AttachmentItem& item);
    // Where the download mark of a row in that rectangle sits.
    static QRect downloadMark(const QRect& row);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The download mark's help, over the mark only.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
        const QModelIndex& index) override;
};

}  // namespace corvane
