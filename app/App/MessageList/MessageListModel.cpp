/*
 * Holds the listed messages in rows_ and answers the view from them; update() is what changes
 * them, wrapping each step in the begin and end calls that keep the view in step. The lookup and
 * selection helpers walk rows_ from the top, so the id vectors they return follow display order
 * whatever order the caller's set has. Texts come from MessageRow whenever data() is asked, with
 * now_ read afresh for the accessible one. Drags carry message ids through DragPayload.
 */
#include "App/MessageList/MessageListModel.h"

#include "App/DragPayload.h"
#include "App/MessageList/MessageRow.h"

#include <QMimeData>

#include <algorithm>
#include <unordered_set>

namespace corvane {

MessageListModel::MessageListModel(QObject* parent, std::function<QDateTime()> now)
    : QAbstractListModel(parent)
    , now_(now ? std::move(now) : [] { return QDateTime::currentDateTime(); })
{
}

void MessageListModel::update(std::vector<MessageSummary> rows)
{
    std::unordered_set<std::int64_t> wanted;
    // insert() reports false for an id already in the set, so one pass both drops later duplicates
    // and fills `wanted` for the removals below. Held ids stay unique because of it, which the
    // searches by id rely on.
    std::erase_if(rows, [&](const MessageSummary& row) { return !wanted.insert(row.id).second; });

    // Removals from the back, so each index still names the row it did.
    for (int index = int(rows_.size()) - 1; index >= 0; --index) {
        if (!wanted.contains(rows_[std::size_t(index)].id)) {
            // Neighbouring unwanted rows leave as one removal. With 1, 2, 3, 4 held and only 1 and
            // 4 wanted, index 2 extends `first` down to 1, rows 1 to 2 go, and the loop continues
            // at row 0.
            int first = index;
            while (first > 0 && !wanted.contains(rows_[std::size_t(first - 1)].id)) {
                --first;
            }
            beginRemoveRows({}, first, index);
            rows_.erase(rows_.begin() + first, rows_.begin() + index + 1);
            endRemoveRows();
            index = first;
        }
    }
    // Rows before `position` are final; the one wanted there is found further down or is new.
    for (std::size_t position = 0; position < rows.size(); ++position) {
        MessageSummary& row = rows[position];
        // With 1, 2, 3 held and 3, 1, 2 wanted, 3 is found at row 2 and moved to row 0; 1 and 2
        // then already stand in place and need no move.
        const auto found = std::find_if(rows_.begin() + qsizetype(position), rows_.end(),
            [&](const MessageSummary& held) { return held.id == row.id; });
        if (found == rows_.end()) {
            beginInsertRows({}, int(position), int(position));
            rows_.insert(rows_.begin() + qsizetype(position), std::move(row));
            endInsertRows();
            continue;
        }
        const int from = int(found - rows_.begin());
        if (from != int(position)) {
            // The search began at `position`, so `from` lies below it and the move goes up the
            // list. Qt's destination, the row to insert before, then equals the final index.
            beginMoveRows({}, from, from, {}, int(position));
            MessageSummary moved = std::move(*found);
            rows_.erase(found);
            rows_.insert(rows_.begin() + qsizetype(position), std::move(moved));
            endMoveRows();
        }
        // `row` is still intact here, since the insert branch that moves from it has continued.
        // Equal rows emit nothing, which spares the view needless repaints.
        if (!(rows_[position] == row)) {
            rows_[position] = std::move(row);
            const QModelIndex changed = index(int(position));
            emit dataChanged(changed, changed);
        }
    }
}

void MessageListModel::setShowAccount(bool showAccount)
{
    if (showAccount_ == showAccount) {
        return;
    }
    showAccount_ = showAccount;
    // An empty list has no valid index(0) to signal with.
    if (!rows_.empty()) {
        emit dataChanged(index(0), index(int(rows_.size()) - 1));
    }
}

std::vector<std::int64_t> MessageListModel::ids() const
{
    std::vector<std::int64_t> ids;
    ids.reserve(rows_.size());
    for (const MessageSummary& row : rows_) {
        ids.push_back(row.id);
    }
    return ids;
}

std::optional<int> MessageListModel::rowOf(std::int64_t id) const
{
    const auto found
        = std::find_if(rows_.begin(), rows_.end(), [id](const MessageSummary& row) { return row.id == id; });
    return found == rows_.end() ? std::nullopt : std::optional(int(found - rows_.begin()));
}

std::optional<std::int64_t> MessageListModel::idAt(const QModelIndex& index) const
{
    // An index of another model, such as a proxy, numbers its rows differently and must not be
    // looked up here.
    if (!index.isValid() || index.model() != this || index.row() >= int(rows_.size())) {
        return std::nullopt;
    }
    return rows_[std::size_t(index.row())].id;
}

std::vector<std::int64_t> MessageListModel::targetIds(std::int64_t rowId, const std::set<std::int64_t>& selected) const
{
    if (!selected.contains(rowId)) {
        return {rowId};
    }
    // With rows 7, 3, 5 and 3 and 7 selected, a drag on 3 yields 7, 3: list order, not the set's
    // ascending order.
    std::vector<std::int64_t> ids;
    for (const MessageSummary& row : rows_) {
        if (selected.contains(row.id)) {
            ids.push_back(row.id);
        }
    }
    return ids;
}

std::optional<std::set<std::int64_t>> MessageListModel::pruned(const std::set<std::int64_t>& selected) const
{
    std::set<std::int64_t> kept;
    for (const MessageSummary& row : rows_) {
        if (selected.contains(row.id)) {
            kept.insert(row.id);
        }
    }
    // `kept` is a subset of `selected`, so equal sizes mean equal sets.
    return kept.size() == selected.size() ? std::nullopt : std::optional(std::move(kept));
}

int MessageListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant MessageListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(rows_.size())) {
        return {};
    }
    const MessageSummary& row = rows_[std::size_t(index.row())];
    switch (role) {
    case SummaryRole:
        return QVariant::fromValue(row);
    case IdRole:
        return QVariant::fromValue(qlonglong(row.id));
    case ShowAccountRole:
        return showAccount_;
    case Qt::DisplayRole:
        return MessageRow::subjectText(row);
    case Qt::AccessibleTextRole:
        return MessageRow::accessibleText(row, showAccount_, now_(), QLocale());
    case Qt::AccessibleDescriptionRole:
        return MessageRow::accessibleValue(row);
    default:
        return {};
    }
}

Qt::ItemFlags MessageListModel::flags(const QModelIndex& index) const
{
    const Qt::ItemFlags base = QAbstractListModel::flags(index);
    return index.isValid() ? base | Qt::ItemIsDragEnabled : base;
}

QStringList MessageListModel::mimeTypes() const
{
    return {QString::fromLatin1(DragPayload::mimeType), QStringLiteral("text/plain")};
}

QMimeData* MessageListModel::mimeData(const QModelIndexList& indexes) const
{
    std::vector<int> positions;
    for (const QModelIndex& index : indexes) {
        if (idAt(index)) {
            positions.push_back(index.row());
        }
    }
    // Index lists come in no promised order and may repeat a row, so positions are sorted and made
    // unique before being turned into ids.
    std::sort(positions.begin(), positions.end());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    std::vector<std::int64_t> ids;
    for (const int position : positions) {
        ids.push_back(rows_[std::size_t(position)].id);
    }
    // Ownership passes to the caller, as Qt expects of mimeData().
    return DragPayload::mimeData(DragPayload::messages(ids)).release();
}

Qt::DropActions MessageListModel::supportedDragActions() const
{
    return Qt::MoveAction;
}

}  // namespace corvane
