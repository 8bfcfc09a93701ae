#pragma once

#include "App/Sidebar/SidebarItem.h"

#include <QAbstractItemModel>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace corvane {

// The sidebar's rows for a QTreeView. update() changes rows by key (removes, moves, inserts and
// updates in place; never a reset), so the view's selection, scroll position and collapsed
// groups survive every new value of the sidebar observation. data() only reads the rows it holds.
//
// GUI thread only.
class SidebarModel : public QAbstractItemModel {
    Q_OBJECT

public:
    enum Role {
        BadgeRole = Qt::UserRole + 1,
        KindRole,
        SubtitleRole,
        // The account header's marks as icons (QVariantList of QIcon), in order.
        MarksRole,
    };

    // Called for a drop with the dropped strings and the row they fell on; true takes the drop.
    using DropHandler = std::function<bool(const QStringList& texts, const SidebarItem& row)>;

    explicit SidebarModel(QObject* parent = nullptr);
    ~SidebarModel() override;

    void update(const std::vector<SidebarItem>& rows);
    void setDropHandler(DropHandler handler) { dropHandler_ = std::move(handler); }

    // The row at the index (without its children); nothing for the root.
    const SidebarItem* item(const QModelIndex& index) const;
    // The index of the row that selects exactly this; invalid when none does.
    QModelIndex indexOf(const MailboxSelection& selection) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDropActions() const override;
    Qt::DropActions supportedDragActions() const override;
    bool canDropMimeData(
        const QMimeData* data, Qt::DropAction action, int row, int column, const QModelIndex& parent) const override;
    bool dropMimeData(
        const QMimeData* data, Qt::DropAction action, int row, int column, const QModelIndex& parent) override;

private:
    struct Node;

    void sync(Node& parent, const std::vector<SidebarItem>& rows);
    std::unique_ptr<Node> makeNode(const SidebarItem& row, Node* parent) const;
    QModelIndex indexOf(const Node& node) const;
    Node* node(const QModelIndex& index) const;

    std::unique_ptr<Node> root_;
    DropHandler dropHandler_;
};

}  // namespace corvane
