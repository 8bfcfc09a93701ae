#pragma once

#include <QTreeView>

namespace corvane {

// The sidebar's tree: a drag over a row is a drag onto that row, wherever in the row the pointer
// is, and only a row whose model takes the payload accepts it. Qt's own handling gives a point
// near a row's edge to the row's parent and, with no drop indicator, accepts a drop only on the
// root, so a drag would highlight a folder and then do nothing. GUI thread.
class SidebarTree : public QTreeView {
    Q_OBJECT

public:
    using QTreeView::QTreeView;

signals:
    // The row a drag over the tree would now drop onto; invalid when it is over none that takes it.
    void dropTargetChanged(const QModelIndex& index);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // A move when both sides allow it, else a copy; none when neither.
    Qt::DropAction actionFor(const QDropEvent& event) const;
    // The row under the event's point when it takes the event's payload with that action.
    QModelIndex targetFor(const QDropEvent& event, Qt::DropAction action) const;
    // Accepts or refuses the drag as its target decides, and tells which row that is.
    void decide(QDragMoveEvent& event);
};

}  // namespace corvane
