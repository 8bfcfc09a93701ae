#pragma once

#include "App/MessageList/MessageRow.h"
#include "CoreModel/MessageSummary.h"

#include <QDateTime>
#include <QFont>
#include <QRect>
#include <QStyledItemDelegate>

#include <functional>
#include <utility>
#include <vector>

namespace corvane {

// Draws one message row: unread dot, account bar, sender, badges, date or snooze time, subject,
// snippet and, when the list asks for it, the account line. It paints only from the row's data
// (MessageListModel::SummaryRole and ShowAccountRole); its colours are design tokens.
class MessageRowDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    // Where each part of a row goes, in the row's coordinates.
    struct Layout {
        QRect dot;
        QRect bar;
        QRect sender;
        // In the order they are drawn, with the rectangle of each.
        std::vector<std::pair<MessageRow::Badge, QRect>> badges;
        QRect date;
        QRect subject;
        QRect snippet;
        // Empty when the row has no account line.
        QRect accountDot;
        QRect accountName;
    };

    // `now` places "today" for the date column; the tests fix it.
    explicit MessageRowDelegate(QObject* parent = nullptr, std::function<QDateTime()> now = {});

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // Shows the tooltips of the no-reply and returned-from-snooze badges.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
        const QModelIndex& index) override;

    Layout layout(const MessageSummary& message, bool showAccount, const QRect& rect, const QFont& base) const;

private:
    QDateTime now() const;

    std::function<QDateTime()> now_;
    // A row's height depends only on the font, its weight (read or not) and the account line: the
    // list asks for every row's size when rows arrive, and a full layout for each would hold up
    // the first paint.
    struct Height {
        QFont font;
        bool isSeen;
        bool accountLine;
        int height;
    };
    mutable std::vector<Height> heights_;
};

}  // namespace corvane
