#include "Views/SidebarTree.h"

#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>

namespace corvane {

Qt::DropAction SidebarTree::actionFor(const QDropEvent& event) const
{
    // What the sidebar takes it moves, whatever the desktop proposed.
    const Qt::DropActions allowed = event.possibleActions() & model()->supportedDropActions();
    for (const Qt::DropAction action : {Qt::MoveAction, Qt::CopyAction}) {
        if (allowed & action) {
            return action;
        }
    }
    return Qt::IgnoreAction;
}

QModelIndex SidebarTree::targetFor(const QDropEvent& event, Qt::DropAction action) const
{
    const QModelIndex index = indexAt(event.position().toPoint());
    if (!index.isValid() || action == Qt::IgnoreAction
        || !model()->canDropMimeData(event.mimeData(), action, -1, -1, index)) {
        return {};
    }
    return index;
}

void SidebarTree::decide(QDragMoveEvent& event)
{
    const Qt::DropAction action = actionFor(event);
    const QModelIndex target = targetFor(event, action);
    if (target.isValid()) {
        event.setDropAction(action);
        event.accept();
    } else {
        event.ignore();
    }
    emit dropTargetChanged(target);
}

void SidebarTree::dragEnterEvent(QDragEnterEvent* event)
{
    // The view's own handling keeps its drag state; whether the drag is taken is decided here.
    QTreeView::dragEnterEvent(event);
    setState(DraggingState);
    decide(*event);
}

void SidebarTree::dragMoveEvent(QDragMoveEvent* event)
{
    // Kept for what it does besides deciding: scrolling at the edges and opening a hovered group.
    QTreeView::dragMoveEvent(event);
    decide(*event);
}

void SidebarTree::dragLeaveEvent(QDragLeaveEvent* event)
{
    QTreeView::dragLeaveEvent(event);
    emit dropTargetChanged({});
}

void SidebarTree::dropEvent(QDropEvent* event)
{
    const Qt::DropAction action = actionFor(*event);
    const QModelIndex target = targetFor(*event, action);
    if (target.isValid() && model()->dropMimeData(event->mimeData(), action, -1, -1, target)) {
        event->setDropAction(action);
        event->accept();
    } else {
        event->ignore();
    }
    stopAutoScroll();
    setState(NoState);
    viewport()->update();
    emit dropTargetChanged({});
}

}  // namespace corvane
