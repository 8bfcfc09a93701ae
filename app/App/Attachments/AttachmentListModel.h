#pragma once

#include "Attachments/AttachmentItem.h"

#include <QAbstractListModel>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace corvane {

// The attachment library's rows for a list view, in the store's order; the row's item is read
// through item(). GUI thread.
class AttachmentListModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role { IdRole = Qt::UserRole + 1 };

    using QAbstractListModel::QAbstractListModel;

    void setItems(std::vector<AttachmentItem> items);
    const std::vector<AttachmentItem>& items() const noexcept { return items_; }
    const AttachmentItem& item(int row) const { return items_.at(static_cast<std::size_t>(row)); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    // The display name for DisplayRole, the whole row as one text for accessibility, the
    // attachment id for IdRole.
    QVariant data(const QModelIndex& index, int role) const override;

    // What a row's second line says: the sender, the date (day, short month, year) and, for a
    // size above 0, the size.
    static QStringList details(const AttachmentItem& item);
    // The row read as one element: the name, the risk mark's label, the details and the download
    // mark's label, each mark only where the row shows it.
    static QString accessibleText(const AttachmentItem& item);

private:
    std::vector<AttachmentItem> items_;
};

}  // namespace corvane
