/*
 * Holds the library's rows and turns each into a display name, an id or one spoken text; the
 * spoken text is built on details(), so both give sender, date and size alike.
 */
#include "App/Attachments/AttachmentListModel.h"

#include "Attachments/AttachmentExport.h"
#include "Attachments/AttachmentQuarantine.h"

#include <QDateTime>
#include <QLocale>

#include <chrono>

namespace corvane {

// Every update is a full reset, which invalidates the view's indexes; a selection that must
// survive has to be kept by attachment id.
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
    // A stale row gets an empty value here; item() would throw for it.
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const AttachmentItem& row = item(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return QString::fromStdString(AttachmentExport::filename(row.attachment));
    case Qt::AccessibleTextRole:
        return accessibleText(row);
    case IdRole:
        return QVariant::fromValue<qlonglong>(row.id());
    default:
        return {};
    }
}

QStringList AttachmentListModel::details(const AttachmentItem& item)
{
    const QLocale locale;
    // The instant is converted to local time, so the day shown is the user's own and can differ
    // from the UTC day.
    const QDateTime date = QDateTime::fromMSecsSinceEpoch(
        std::chrono::duration_cast<std::chrono::milliseconds>(item.date.time_since_epoch()).count());
    QStringList parts{
        QString::fromStdString(item.senderDisplay()), locale.toString(date.date(), QStringLiteral("d MMM yyyy"))};
    if (item.attachment.size > 0) {
        parts << locale.formattedDataSize(item.attachment.size);
    }
    return parts;
}

QString AttachmentListModel::accessibleText(const AttachmentItem& item)
{
    QStringList parts{QString::fromStdString(AttachmentExport::filename(item.attachment))};
    // The mark follows the stored name, which is what a saved copy is checked by.
    if (AttachmentQuarantine::isRisky(item.attachment.filename)) {
        parts << qtTrId("reader.attachment.risky");
    }
    parts << details(item);
    if (!item.isDownloaded) {
        parts << qtTrId("attachments.notDownloaded");
    }
    return parts.join(QStringLiteral(", "));
}

}  // namespace corvane
