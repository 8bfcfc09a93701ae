#include "App/Attachments/AttachmentListModel.h"

#include "Attachments/AttachmentExport.h"

namespace corvane {

void AttachmentListModel::setItems(std::vector<AttachmentItem> items)
{
    beginResetModel();
    items_ = std::move(items);
    endResetModel();
}

int AttachmentListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(items_.size());
}

QVariant AttachmentListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const AttachmentItem& row = item(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return QString::fromStdString(AttachmentExport::filename(row.attachment));
    case IdRole:
        return QVariant::fromValue<qlonglong>(row.id());
    default:
        return {};
    }
}

}  // namespace corvane
