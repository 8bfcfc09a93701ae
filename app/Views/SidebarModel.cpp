/*
 * Presents a tree of SidebarItem values as a one-column Qt item model. update() compares the new
 * rows with the kept nodes by key and reports just the differences, so a view can keep its
 * selection and expanded rows, which a model reset would lose. Each index carries a pointer to its
 * Node, and the invisible root stands for the invalid index. Drops are checked here and then
 * passed to a handler; the model does not change its own rows for them.
 */
#include "Views/SidebarModel.h"

#include "App/DragPayload.h"
#include "Views/DesignTokens.h"
#include "Views/Icons.h"
#include "Views/PlainToolTip.h"

#include <QFont>
#include <QIcon>
#include <QMimeData>

#include <algorithm>

namespace corvane {

struct SidebarModel::Node {
    // Held without its children, which live in `children`.
    SidebarItem item;
    // Null for the root alone, which is how indexOf recognises it.
    Node* parent = nullptr;
    // Nodes live on the heap, so moving a pointer within this vector leaves the node's address
    // unchanged. Indexes and the children's parent pointers rely on that.
    std::vector<std::unique_ptr<Node>> children;
};

namespace {

// Lets sync compare a row by itself: a new badge on a child then does not count as a change of its
// parent.
SidebarItem withoutChildren(const SidebarItem& row)
{
    SidebarItem copy = row;
    copy.children.clear();
    return copy;
}

}  // namespace

SidebarModel::SidebarModel(QObject* parent)
    : QAbstractItemModel(parent)
    , root_(std::make_unique<Node>())
{
}

SidebarModel::~SidebarModel() = default;

// Builds the row with its whole subtree, so one insert notice for the top row covers everything
// below it.
std::unique_ptr<SidebarModel::Node> SidebarModel::makeNode(const SidebarItem& row, Node* parent) const
{
    auto node = std::make_unique<Node>();
    node->item = withoutChildren(row);
    node->parent = parent;
    for (const SidebarItem& child : row.children) {
        node->children.push_back(makeNode(child, node.get()));
    }
    return node;
}

void SidebarModel::update(const std::vector<SidebarItem>& rows)
{
    sync(*root_, rows);
}

// Brings one level in line with the rows, then descends. From A, B, C to C, A, D: B is removed, C
// moves from 1 to 0, A is already in place, and D is inserted at 2. Keys must be unique among
// siblings, because a surplus node with a wanted key survives the removal pass. A row that changes
// its parent is removed and built anew, not moved.
void SidebarModel::sync(Node& parent, const std::vector<SidebarItem>& rows)
{
    const QModelIndex parentIndex = indexOf(parent);
    auto wanted = [&](const QString& key) {
        return std::any_of(rows.begin(), rows.end(), [&](const SidebarItem& row) { return row.key == key; });
    };
    // Runs from the back so that erasing a row does not shift the indexes still to be visited.
    for (int index = int(parent.children.size()) - 1; index >= 0; --index) {
        if (!wanted(parent.children[std::size_t(index)]->item.key)) {
            beginRemoveRows(parentIndex, index, index);
            parent.children.erase(parent.children.begin() + index);
            endRemoveRows();
        }
    }
    for (std::size_t position = 0; position < rows.size(); ++position) {
        const SidebarItem& row = rows[position];
        // Positions before this one are already settled, so the search starts here and a match can
        // only lie at or after it.
        const auto found = std::find_if(parent.children.begin() + qsizetype(position), parent.children.end(),
            [&](const std::unique_ptr<Node>& child) { return child->item.key == row.key; });
        if (found == parent.children.end()) {
            beginInsertRows(parentIndex, int(position), int(position));
            parent.children.insert(parent.children.begin() + qsizetype(position), makeNode(row, &parent));
            endInsertRows();
            // The inserted node already has its children, so there is nothing left to sync below
            // it.
            continue;
        }
        const int from = int(found - parent.children.begin());
        if (from != int(position)) {
            // Rows only move upwards here, so the target position can be passed as it is; Qt would
            // want one more for a move down within the same parent.
            beginMoveRows(parentIndex, from, from, parentIndex, int(position));
            // The node is taken out of its slot first; erasing the slot while it still owned the
            // node would destroy the node and its subtree.
            std::unique_ptr<Node> moved = std::move(*found);
            parent.children.erase(found);
            parent.children.insert(parent.children.begin() + qsizetype(position), std::move(moved));
            endMoveRows();
        }
        Node& node = *parent.children[position];
        SidebarItem bare = withoutChildren(row);
        if (!(node.item == bare)) {
            // Stored before the signal, because views read the new values in answer to
            // dataChanged.
            node.item = std::move(bare);
            const QModelIndex changed = indexOf(node);
            emit dataChanged(changed, changed);
        }
        sync(node, row.children);
    }
}

// An invalid index means the root, so callers need no special case for the top level. A valid
// index must come from this model, as its internal pointer is cast without a check.
SidebarModel::Node* SidebarModel::node(const QModelIndex& index) const
{
    return index.isValid() ? static_cast<Node*>(index.internalPointer()) : root_.get();
}

// The row number is searched among the siblings instead of being stored in the node, so inserts
// and moves leave nothing to renumber.
QModelIndex SidebarModel::indexOf(const Node& node) const
{
    if (!node.parent) {
        return {};
    }
    const auto& siblings = node.parent->children;
    const auto found = std::find_if(
        siblings.begin(), siblings.end(), [&](const std::unique_ptr<Node>& sibling) { return sibling.get() == &node; });
    return createIndex(int(found - siblings.begin()), 0, const_cast<Node*>(&node));
}

const SidebarItem* SidebarModel::item(const QModelIndex& index) const
{
    return index.isValid() ? &node(index)->item : nullptr;
}

// Walks the tree with an explicit stack and skips the root, which is not a visible row. The last
// child pushed is visited first, so if two siblings carry the same selection, the lower one is
// returned.
QModelIndex SidebarModel::indexOf(const MailboxSelection& selection) const
{
    std::vector<const Node*> pending{root_.get()};
    while (!pending.empty()) {
        const Node* current = pending.back();
        pending.pop_back();
        if (current != root_.get() && current->item.selection == selection) {
            return indexOf(*current);
        }
        for (const auto& child : current->children) {
            pending.push_back(child.get());
        }
    }
    return {};
}

QModelIndex SidebarModel::index(int row, int column, const QModelIndex& parent) const
{
    const Node* owner = node(parent);
    if (column != 0 || row < 0 || row >= int(owner->children.size())) {
        return {};
    }
    return createIndex(row, 0, owner->children[std::size_t(row)].get());
}

QModelIndex SidebarModel::parent(const QModelIndex& child) const
{
    if (!child.isValid()) {
        return {};
    }
    // A top-level row has the root as its owner, and indexOf turns the root into the invalid index
    // that Qt expects there.
    const Node* owner = node(child)->parent;
    return owner ? indexOf(*owner) : QModelIndex();
}

int SidebarModel::rowCount(const QModelIndex& parent) const
{
    // By Qt's convention, only column 0 has children.
    if (parent.column() > 0) {
        return 0;
    }
    return int(node(parent)->children.size());
}

int SidebarModel::columnCount(const QModelIndex&) const
{
    return 1;
}

QVariant SidebarModel::data(const QModelIndex& index, int role) const
{
    const SidebarItem* row = item(index);
    if (!row) {
        return {};
    }
    switch (role) {
    case Qt::DisplayRole:
        return row->title;
    case Qt::DecorationRole:
        // The order decides the icon: a tinted account header gets a dot even if it has a symbol,
        // a row without a symbol gets nothing, a reauth banner takes the warning colour before any
        // tint, and the rest use their tint or the plain icon.
        if (row->kind == SidebarItem::Kind::accountHeader && row->tint) {
            return Icons::dot(DesignTokens::accountColor(*row->tint));
        }
        if (row->symbol.isEmpty()) {
            return {};
        }
        if (row->kind == SidebarItem::Kind::reauthBanner) {
            return Icons::tinted(row->symbol, DesignTokens::color(CVColor::statusWarning));
        }
        return row->tint ? Icons::tinted(row->symbol, DesignTokens::accountColor(*row->tint))
                         : Icons::icon(row->symbol);
    case Qt::ToolTipRole: {
        QStringList marks;
        for (const AccountMark& mark : row->marks) {
            marks << mark.text;
        }
        // An empty variant means no tooltip; marks "a" and "b" give two lines.
        return marks.isEmpty() ? QVariant() : QVariant(plainToolTip(marks.join(QStringLiteral("\n"))));
    }
    case MarksRole: {
        QVariantList icons;
        for (const AccountMark& mark : row->marks) {
            icons << (mark.warning ? Icons::tinted(mark.symbol, DesignTokens::color(CVColor::statusWarning))
                                   : Icons::icon(mark.symbol));
        }
        return icons;
    }
    case Qt::AccessibleTextRole:
        return row->accessibleName.isEmpty() ? row->title : row->accessibleName;
    case Qt::FontRole:
        if (row->kind == SidebarItem::Kind::section || row->kind == SidebarItem::Kind::accountHeader
            || row->kind == SidebarItem::Kind::placeholder) {
            QFont font;
            font.setBold(true);
            return font;
        }
        return {};
    case Qt::ForegroundRole:
        if (row->kind == SidebarItem::Kind::section) {
            return DesignTokens::color(CVColor::textSecondary);
        }
        return {};
    case BadgeRole:
        return qlonglong(row->badge);
    case KindRole:
        return int(row->kind);
    case SubtitleRole:
        return row->subtitle;
    default:
        return {};
    }
}

Qt::ItemFlags SidebarModel::flags(const QModelIndex& index) const
{
    const SidebarItem* row = item(index);
    if (!row) {
        return Qt::NoItemFlags;
    }
    Qt::ItemFlags flags = Qt::ItemIsEnabled;
    // A row without a selection stays enabled but cannot be selected.
    if (row->selection) {
        flags |= Qt::ItemIsSelectable;
    }
    if (row->draggable) {
        flags |= Qt::ItemIsDragEnabled;
    }
    if (row->kind == SidebarItem::Kind::folder || row->kind == SidebarItem::Kind::favorite
        || row->kind == SidebarItem::Kind::accountHeader) {
        flags |= Qt::ItemIsDropEnabled;
    }
    return flags;
}

QStringList SidebarModel::mimeTypes() const
{
    return {QString::fromLatin1(DragPayload::mimeType), QStringLiteral("text/plain")};
}

// Takes the first draggable row whose mailbox has an id and ignores the rest. The caller gets
// ownership of the released data; null, when no row qualifies, keeps a view from starting the
// drag.
QMimeData* SidebarModel::mimeData(const QModelIndexList& indexes) const
{
    // One folder per drag.
    for (const QModelIndex& index : indexes) {
        const SidebarItem* row = item(index);
        if (row && row->draggable && row->mailbox && row->mailbox->id) {
            return DragPayload::mimeData(DragPayload::folder(*row->mailbox->id)).release();
        }
    }
    return nullptr;
}

Qt::DropActions SidebarModel::supportedDropActions() const
{
    return Qt::MoveAction | Qt::CopyAction;
}

Qt::DropActions SidebarModel::supportedDragActions() const
{
    return Qt::MoveAction;
}

// Action, row and column are ignored: a drop between two rows counts as a drop on their parent.
// Between top-level rows that parent is invalid, so the drop is refused.
bool SidebarModel::canDropMimeData(const QMimeData* data, Qt::DropAction, int, int, const QModelIndex& parent) const
{
    const SidebarItem* row = item(parent);
    return data && row && (flags(parent) & Qt::ItemIsDropEnabled) && !DragPayload::strings(*data).isEmpty();
}

bool SidebarModel::dropMimeData(
    const QMimeData* data, Qt::DropAction action, int row, int column, const QModelIndex& parent)
{
    // The check is repeated because the item is dereferenced below, and it guarantees that the
    // item exists. Without a handler the drop is refused; otherwise the handler's answer is the
    // result.
    if (!canDropMimeData(data, action, row, column, parent) || !dropHandler_) {
        return false;
    }
    return dropHandler_(DragPayload::strings(*data), *item(parent));
}

}  // namespace corvane
