#pragma once

#include "App/MessageList/MessageListFeed.h"
#include "App/MessageList/MessageListPresentation.h"

#include <QListView>
#include <QPersistentModelIndex>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QMenu;
class QMimeData;

namespace corvane {

class AppModel;
class MessageListModel;
class MessageRowDelegate;
class PrintCommands;

// The main window's content column: the messages of the sidebar's selection or of the search, as
// the model's observation delivers them. It writes the model's visible ids after each value and
// keeps the model's selection and its own in step; it prunes the model's selection to the rows it
// shows. A double click only selects; nothing opens from the list.
//
// GUI thread only.
class MessageListView : public QListView {
    Q_OBJECT

public:
    // The user defaults and "now" (for the date column) are the model's.
    explicit MessageListView(AppModel& model, QWidget* parent = nullptr);
    ~MessageListView() override;

    MessageListModel* rows() const { return rows_; }
    const QString& title() const noexcept { return title_; }
    MessageListPresentation::Overlay overlay() const noexcept { return overlay_; }

    // The ids a context menu on the row applies to; none for no row.
    std::vector<std::int64_t> contextMenuIds(const QModelIndex& index) const;
    // The menu for those ids (its "messageIds" property holds them); nothing for none.
    QMenu* buildContextMenu(const std::vector<std::int64_t>& ids);
    // What dragging the row carries.
    std::unique_ptr<QMimeData> dragData(const QModelIndex& index) const;

signals:
    void titleChanged(const QString& title);
    // Once, when the view first paints a delivered value, rows or an empty mailbox.
    void firstRowsPainted(int rows);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    MessageListFeed::Query query() const;
    void followQuery();
    void showRows(const MessageListFeed::Rows& rows);
    void showFailure();
    // Writes the visible ids and prunes the selection after the rows changed.
    void publishRows();
    void refresh();
    void selectFromModel();
    void selectionFromView();
    void placeOverlay();

    AppModel* model_;
    MessageListModel* rows_;
    MessageRowDelegate* delegate_;
    MessageListFeed* feed_;
    PrintCommands* printing_;
    QWidget* overlayView_;
    QLabel* overlayIcon_;
    QLabel* overlayTitle_;
    QLabel* overlayDescription_;
    MessageListPresentation::Load load_ = MessageListPresentation::Load::pending;
    bool rowsPainted_ = false;
    MessageListPresentation::Overlay overlay_ = MessageListPresentation::Overlay::none;
    QString title_;
    // Set while the list applies the model's selection or new rows, so the view's own selection
    // signals do not write back.
    bool syncing_ = false;
    // The row the current press started on, for its drag.
    QPersistentModelIndex pressed_;
};

}  // namespace corvane
