/*
 * Lays out, measures and paints one row of the message list and answers tooltip requests for its
 * badges. The geometry comes from layout: paint draws into its rectangles, sizeHint turns its
 * lowest edge into the row height, and helpEvent tests the mouse position against its badge
 * rectangles. The three agree because they pass it the same row data and the option's font. The
 * font helpers and dateColumnText serve both measuring and drawing, so a change to one of them
 * moves both together. sizeHint keeps the heights it finds in a small cache; paint and helpEvent
 * compute their layout afresh.
 */
#include "Views/MessageRowDelegate.h"

#include "App/MessageList/MessageListModel.h"
#include "Views/DesignTokens.h"
#include "Views/Icons.h"
#include "Views/PlainToolTip.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QToolTip>

#include <algorithm>

namespace corvane {

namespace {

// Sizes in points.
constexpr int rowInset = 4;
constexpr int sideMargin = int(CVSpace::s2);
constexpr int dotSize = 8;
// Counted from the inset top of the row, not centred like the bar and the icons: the dot's middle
// lies 5 + 4 = 9 below that edge.
constexpr int dotTop = 5;
constexpr int columnGap = int(CVSpace::s2);
constexpr int lineGap = int(CVSpace::s0_5);
constexpr int itemGap = int(CVSpace::s1);
constexpr int barWidth = 3;
constexpr int barHeight = 12;
constexpr qreal barRadius = 1.5;
// Also the least height of the top line, so icons fit beside a small font.
constexpr int rowIconSize = 14;
constexpr int accountDotSize = 6;
// Used both for the height that layout reserves and for the lines that paint draws; the two must
// stay equal.
constexpr int snippetLines = 2;
// The width at which sizeHint measures and which it reports; painting uses the width of the
// rectangle it is given.
constexpr int minimumWidth = 200;

// Changes the size in the unit the base font was set in: pointSizeF() is -1 for a font set in
// pixels, and then the pixel size is changed instead. Both are held at 6 or more, so a 7 point
// base with a delta of -2 gives 6, not 5.
QFont sized(const QFont& base, qreal delta, QFont::Weight weight = QFont::Normal)
{
    QFont font = base;
    if (base.pointSizeF() > 0) {
        font.setPointSizeF(std::max<qreal>(base.pointSizeF() + delta, 6));
    } else {
        font.setPixelSize(std::max(base.pixelSize() + int(delta), 6));
    }
    font.setWeight(weight);
    return font;
}

// Unread rows are heavier, which can change the font's metrics; that is why layout takes isSeen
// into account and the height cache has it in its key.
QFont headline(const QFont& base, bool seen)
{
    return sized(base, 0, seen ? QFont::Normal : QFont::DemiBold);
}
QFont subheadline(const QFont& base)
{
    return sized(base, -1);
}
QFont caption(const QFont& base, QFont::Weight weight = QFont::Normal)
{
    return sized(base, -2, weight);
}

QColor token(const ColorToken& colorToken)
{
    return DesignTokens::color(colorToken);
}

// A snooze time takes precedence over the message date. Both are converted to the time zone of
// `now`, so that the date is compared with today in one zone. layout measures this text and paint
// draws it, so the column is as wide as its content.
QString dateColumnText(const MessageSummary& message, const QDateTime& now)
{
    const QLocale locale;
    if (message.snoozedUntil) {
        return MessageRow::snoozeText(MessageRow::localTime(*message.snoozedUntil, now.timeZone()), locale);
    }
    return MessageRow::dateText(MessageRow::localTime(message.date, now.timeZone()), now, locale);
}

// Draws the text into at most `lines` lines of the rectangle, the last one elided.
void drawWrapped(QPainter& painter, const QRect& rect, const QString& text, const QFont& font, int lines)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    const QFontMetrics metrics(font);
    painter.setFont(font);
    layout.beginLayout();
    int y = rect.top();
    for (int count = 0; count < lines; ++count) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) {
            break;
        }
        // The line has no extent until its width is set; textLength() below depends on it.
        line.setLineWidth(rect.width());
        // The last permitted line takes the whole remainder of the text, not just what the layout
        // put on it. Otherwise elidedText would see a text that fits and would show no ellipsis. A
        // text that ends earlier leaves the loop through the invalid line above.
        if (count == lines - 1) {
            const QString rest = text.mid(line.textStart()).simplified();
            painter.drawText(
                QPoint(rect.left(), y + metrics.ascent()), metrics.elidedText(rest, Qt::ElideRight, rect.width()));
            break;
        }
        // drawText takes the baseline, so the ascent is added to the line's top edge. Trimming
        // drops the space at which the line was broken.
        painter.drawText(
            QPoint(rect.left(), y + metrics.ascent()), text.mid(line.textStart(), line.textLength()).trimmed());
        y += metrics.lineSpacing();
    }
    layout.endLayout();
}

void drawIcon(QPainter& painter, const QRect& rect, const char* symbol, const QColor& color)
{
    Icons::tinted(QString::fromLatin1(symbol), color).paint(&painter, rect);
}

}  // namespace

MessageRowDelegate::MessageRowDelegate(QObject* parent, std::function<QDateTime()> now)
    : QStyledItemDelegate(parent)
    , now_(std::move(now))
{
}

QDateTime MessageRowDelegate::now() const
{
    // An empty std::function would throw when called, so without an injected clock the system time
    // is used.
    return now_ ? now_() : QDateTime::currentDateTime();
}

// Places the parts from the outside in: dot and bar from the left, date and badges from the right,
// and the sender gets what remains between them. The lines below follow from top to bottom through
// y. Only the top and the horizontal edges of `rect` are used, never its height, which lets
// sizeHint pass a height of 0.
MessageRowDelegate::Layout MessageRowDelegate::layout(
    const MessageSummary& message, bool showAccount, const QRect& rect, const QFont& base) const
{
    Layout layout;
    const QRect inner = rect.adjusted(sideMargin, rowInset, -sideMargin, -rowInset);
    layout.dot = QRect(inner.left(), inner.top() + dotTop, dotSize, dotSize);
    // QRect::right() is left + width - 1, so 1 is added to reach the first free pixel. The same
    // correction appears wherever an edge is turned into a position or a width.
    const int left = layout.dot.right() + 1 + columnGap;
    const int right = inner.right();

    const QFontMetrics headlineMetrics(headline(base, message.isSeen));
    const int topHeight = std::max(headlineMetrics.height(), rowIconSize);
    const int top = inner.top();
    // Centres an item on the top line: with a line height of 20, a 14 high icon starts 3 below the
    // top and the 12 high bar starts 4 below it.
    const auto centred
        = [&](int x, int width, int height) { return QRect(x, top + (topHeight - height) / 2, width, height); };

    layout.bar = centred(left, barWidth, barHeight);
    const QFontMetrics dateMetrics(subheadline(base));
    // A snoozed row needs room for the clock icon and a gap before the text; paint cuts the same
    // amount off the left of this rectangle.
    const int dateWidth = dateMetrics.horizontalAdvance(dateColumnText(message, now()))
        + (message.snoozedUntil ? rowIconSize + itemGap : 0);
    // Ends exactly at `right`: with right = 291 and a width of 40 the rectangle starts at 252 and
    // covers 252 to 291.
    layout.date = centred(right - dateWidth + 1, dateWidth, std::max(dateMetrics.height(), rowIconSize));
    // From here on x is the rightmost pixel the next item may cover.
    int x = layout.date.left() - itemGap;
    const std::vector<MessageRow::Badge> badges = MessageRow::badges(message);
    std::vector<std::pair<MessageRow::Badge, QRect>> placed;
    // Runs backwards because the badges are placed from the date towards the left; the last badge
    // ends up next to the date. The list is reversed again below, so that its order is left to
    // right.
    for (auto badge = badges.rbegin(); badge != badges.rend(); ++badge) {
        int width = rowIconSize;
        // This badge carries a label beside its icon, so its width depends on the translated text.
        // The measuring font must be the one paint uses for the label.
        if (*badge == MessageRow::Badge::noReply) {
            width += itemGap + QFontMetrics(caption(base, QFont::DemiBold)).horizontalAdvance(qtTrId("row.noReply"));
        }
        placed.emplace_back(*badge, centred(x - width + 1, width, rowIconSize));
        x -= width + itemGap;
    }
    layout.badges.assign(placed.rbegin(), placed.rend());
    const int senderLeft = layout.bar.right() + 1 + itemGap;
    // A spacer of at least one gap keeps the sender off the badges.
    layout.sender = QRect(senderLeft, top, std::max(0, x - itemGap - senderLeft + 1), topHeight);

    int y = top + topHeight + lineGap;
    const int bodyHeight = QFontMetrics(base).height();
    layout.subject = QRect(left, y, right - left + 1, bodyHeight);
    y += bodyHeight + lineGap;
    // Two lines are reserved even for a short or empty snippet. The height thus does not depend on
    // the text, which the cache in sizeHint relies on.
    layout.snippet = QRect(left, y, right - left + 1, dateMetrics.lineSpacing() * snippetLines);
    y += layout.snippet.height() + lineGap;
    // Without an account line both rectangles stay null, and sizeHint and paint take that as the
    // sign that there is none.
    if (MessageRow::showsAccountLine(message, showAccount)) {
        const int captionHeight = QFontMetrics(caption(base)).height();
        layout.accountDot = QRect(left, y + (captionHeight - accountDotSize) / 2, accountDotSize, accountDotSize);
        const int nameLeft = layout.accountDot.right() + 1 + itemGap;
        layout.accountName = QRect(nameLeft, y, right - nameLeft + 1, captionHeight);
    }
    return layout;
}

QSize MessageRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto message = index.data(MessageListModel::SummaryRole).value<MessageSummary>();
    const bool showAccount = index.data(MessageListModel::ShowAccountRole).toBool();
    const bool accountLine = MessageRow::showsAccountLine(message, showAccount);
    // A linear search is enough for at most eight entries. One font needs up to four: read or
    // unread, with or without the account line. Anything new that affects the height must join
    // this comparison.
    for (const Height& known : heights_) {
        if (known.isSeen == message.isSeen && known.accountLine == accountLine && known.font == option.font) {
            return {minimumWidth, known.height};
        }
    }
    // Only the height depends on the row; the list gives every row its own width.
    const Layout parts = layout(message, showAccount, QRect(0, 0, minimumWidth, 0), option.font);
    // bottom() is the last covered pixel, hence the + 1 below; the upper inset is already
    // contained in it. A snippet that ends at 79 gives a height of 79 + 1 + 4 = 84.
    const int bottom = parts.accountName.isNull() ? parts.snippet.bottom() : parts.accountName.bottom();
    // Starts over when full, so that changes of font cannot make the cache grow without end.
    if (heights_.size() >= 8) {
        heights_.clear();
    }
    heights_.push_back({option.font, message.isSeen, accountLine, bottom + 1 + rowInset});
    return {minimumWidth, heights_.back().height};
}

void MessageRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto message = index.data(MessageListModel::SummaryRole).value<MessageSummary>();
    const bool showAccount = index.data(MessageListModel::ShowAccountRole).toBool();
    const QFont base = option.font;
    const Layout parts = layout(message, showAccount, option.rect, base);
    const QColor accountColor = DesignTokens::accountColor(message.accountColor);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // Comes first, as everything else is drawn on top of it.
    if (option.state & QStyle::State_Selected) {
        painter->fillRect(option.rect, token(CVColor::bgSelected));
    }
    painter->setPen(QPen(token(CVColor::borderSubtle)));
    painter->drawLine(option.rect.bottomLeft() + QPoint(sideMargin, 0), option.rect.bottomRight());

    // The dot and the bar are filled shapes; with the separator's pen still set they would get an
    // outline.
    painter->setPen(Qt::NoPen);
    // A read row keeps the dot's place, so sender columns line up.
    if (!message.isSeen) {
        painter->setBrush(token(CVColor::accentDefault));
        painter->drawEllipse(parts.dot);
    }
    painter->setBrush(accountColor);
    painter->drawRoundedRect(parts.bar, barRadius, barRadius);

    painter->setFont(headline(base, message.isSeen));
    painter->setPen(token(CVColor::textPrimary));
    painter->drawText(parts.sender, Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetrics(painter->font())
            .elidedText(QString::fromStdString(message.senderDisplay), Qt::ElideRight, parts.sender.width()));

    for (const auto& [badge, rect] : parts.badges) {
        // The rectangle of the no-reply badge is wider than its icon, so the icon is cut from its
        // left end.
        const QRect icon(rect.topLeft(), QSize(rowIconSize, rowIconSize));
        switch (badge) {
        case MessageRow::Badge::attachment:
            drawIcon(*painter, icon, "paperclip", token(CVColor::textSecondary));
            break;
        case MessageRow::Badge::flagged:
            drawIcon(*painter, icon, "flag.fill", token(CVColor::statusWarning));
            break;
        case MessageRow::Badge::noReply:
            drawIcon(*painter, icon, "bell.badge.fill", token(CVColor::statusWarning));
            painter->setFont(caption(base, QFont::DemiBold));
            painter->setPen(token(CVColor::statusWarning));
            painter->drawText(
                rect.adjusted(rowIconSize + itemGap, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, qtTrId("row.noReply"));
            break;
        case MessageRow::Badge::returnedFromSnooze:
            drawIcon(*painter, icon, "clock.badge.checkmark", token(CVColor::accentDefault));
            break;
        }
    }

    // Sets the font again, since the sender and a badge label leave their own behind.
    painter->setFont(subheadline(base));
    QRect dateText = parts.date;
    if (message.snoozedUntil) {
        drawIcon(*painter,
            QRect(parts.date.left(), parts.date.top() + (parts.date.height() - rowIconSize) / 2, rowIconSize,
                rowIconSize),
            "clock", token(CVColor::accentDefault));
        // setLeft keeps the right edge, so the text loses exactly the icon's share of the width
        // and stays aligned to the right.
        dateText.setLeft(parts.date.left() + rowIconSize + itemGap);
        painter->setPen(token(CVColor::accentDefault));
    } else {
        painter->setPen(token(CVColor::textSecondary));
    }
    painter->drawText(dateText, Qt::AlignRight | Qt::AlignVCenter, dateColumnText(message, now()));

    painter->setFont(base);
    painter->setPen(token(CVColor::textPrimary));
    painter->drawText(parts.subject, Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetrics(base).elidedText(MessageRow::subjectText(message), Qt::ElideRight, parts.subject.width()));

    painter->setPen(token(CVColor::textSecondary));
    drawWrapped(*painter, parts.snippet, QString::fromStdString(message.snippet), subheadline(base), snippetLines);

    if (!parts.accountName.isNull()) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(accountColor);
        painter->drawEllipse(parts.accountDot);
        painter->setFont(caption(base));
        painter->setPen(token(CVColor::textSecondary));
        painter->drawText(parts.accountName, Qt::AlignLeft | Qt::AlignVCenter,
            QFontMetrics(painter->font())
                .elidedText(QString::fromStdString(message.accountName), Qt::ElideRight, parts.accountName.width()));
    }
    painter->restore();
}

// Repeats the layout with the option's rectangle and font, so the areas tested are those that were
// painted. Every tooltip request is answered here with true, and the base class, which would show
// the model's own tooltip text, sees only other events.
bool MessageRowDelegate::helpEvent(
    QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option, const QModelIndex& index)
{
    if (event->type() != QEvent::ToolTip) {
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    }
    const auto message = index.data(MessageListModel::SummaryRole).value<MessageSummary>();
    const Layout parts
        = layout(message, index.data(MessageListModel::ShowAccountRole).toBool(), option.rect, option.font);
    for (const auto& [badge, rect] : parts.badges) {
        const bool hasTooltip = badge == MessageRow::Badge::noReply || badge == MessageRow::Badge::returnedFromSnooze;
        if (hasTooltip && rect.contains(event->pos())) {
            // The label may contain text from the message, so it goes through plainToolTip and is
            // not read as markup.
            QToolTip::showText(
                event->globalPos(), plainToolTip(MessageRow::badgeLabel(badge, message, now(), QLocale())), view);
            return true;
        }
    }
    // Away from the two badges, a tooltip still open from one of them is taken down.
    QToolTip::hideText();
    event->ignore();
    return true;
}

}  // namespace corvane
