#pragma once

#include "CoreModel/MessageSummary.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QLocale>

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <vector>

namespace corvane {

// The message list's rows for a QListView. update() changes rows by message id (removes, moves,
// inserts and updates in place; never a reset), so the view's selection and scroll position
// survive every new value of the list's observation. data() only reads the rows it holds.
//
// GUI thread only.
class MessageListModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        // The row's MessageSummary.
        SummaryRole = Qt::UserRole + 1,
        IdRole,
        // Whether the row shows its account line.
        ShowAccountRole,
    };

    // `now` places "today" for the date column read by accessibility; the tests fix it.
    explicit MessageListModel(QObject* parent = nullptr, std::function<QDateTime()> now = {});

    // The rows in display order. Should an id come twice, its first row is kept: rows are
    // identified by id.
    void update(std::vector<MessageSummary> rows);
    void setShowAccount(bool showAccount);

    const std::vector<MessageSummary>& rows() const noexcept { return rows_; }
    std::vector<std::int64_t> ids() const;
    // The row of the message; nothing when it is not listed.
    std::optional<int> rowOf(std::int64_t id) const;
    std::optional<std::int64_t> idAt(const QModelIndex& index) const;

    // What a drag or a context menu on the row applies to: the whole selection in list order when
    // the row is selected, otherwise that row alone.
    std::vector<std::int64_t> targetIds(std::int64_t rowId, const std::set<std::int64_t>& selected) const;
    // The selection without the ids this list no longer shows; nothing when none left it.
    std::optional<std::set<std::int64_t>> pruned(const std::set<std::int64_t>& selected) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    // The messages' drag text, ids in list order.
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override;

private:
    std::vector<MessageSummary> rows_;
    bool showAccount_ = true;
    std::function<QDateTime()> now_;
};

}  // namespace corvane
