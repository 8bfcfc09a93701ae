/*
 * Shows a searchable popup list of templates and reports the chosen one through a callback. The
 * query and the templates go into choice_, which does the matching and holds the highlight;
 * refresh() then copies its matches into shown_ and the list widget in the same order. Keyboard
 * focus stays in the search field, whose event filter turns Up and Down into highlight moves.
 * Return and clicks both end in pick(), which leaves the popup open.
 */
#include "Views/Compose/TemplatePicker.h"

#include "Views/DesignTokens.h"
#include "Views/PlainLabel.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>

namespace corvane {

namespace {

// Holds the body, already reduced to one line, beside the name in DisplayRole, so the delegate can
// paint both from one item.
constexpr int bodyRole = Qt::UserRole + 1;

// A template's row: its name, and under it the body on one line in the secondary colour; the
// highlighted row on a rounded selection colour.
class TemplateRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The base class is not called, so the selection background has to be drawn here too. save()
    // and restore() keep the font, pen and antialiasing from leaking into whatever is painted
    // next.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        if (option.state & QStyle::State_Selected) {
            QPainterPath background;
            background.addRoundedRect(QRectF(option.rect), 4, 4);
            painter->fillPath(background, DesignTokens::color(CVColor::bgSelected));
        }
        const QRect content = option.rect.adjusted(8, 4, -8, -4);
        QFont name = option.font;
        name.setWeight(QFont::Medium);
        painter->setFont(name);
        painter->setPen(DesignTokens::color(CVColor::textPrimary));
        const QFontMetrics nameMetrics(name);
        // drawText places the baseline at the given y, hence the added ascent. With a name font of
        // ascent 12 and height 16, the name's baseline lies 4 + 12 = 16 below the row's top and
        // the caption's line begins at 4 + 16 + 1 = 21.
        painter->drawText(content.left(), content.top() + nameMetrics.ascent(),
            nameMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, content.width()));
        QFont caption = option.font;
        caption.setPointSizeF(caption.pointSizeF() * 0.85);
        painter->setFont(caption);
        painter->setPen(DesignTokens::color(CVColor::textSecondary));
        const QFontMetrics captionMetrics(caption);
        painter->drawText(content.left(), content.top() + nameMetrics.height() + 1 + captionMetrics.ascent(),
            captionMetrics.elidedText(index.data(bodyRole).toString(), Qt::ElideRight, content.width()));
        painter->restore();
    }

    // The height must stay equal to the rowHeight that refresh() multiplies by the number of rows;
    // otherwise the list would cut off its last row or leave a gap.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        return {TemplatePicker::width, TemplatePicker::rowHeight};
    }
};

QLabel* captionLabel(const QString& text, const ColorToken& color)
{
    auto* label = new PlainLabel(text);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, DesignTokens::color(color));
    label->setPalette(palette);
    return label;
}

}  // namespace

TemplatePicker::TemplatePicker(Actions actions, QWidget* parent)
    : QFrame(parent, Qt::Popup)
    , actions_(std::move(actions))
    , search_(new QLineEdit(this))
    , empty_(new PlainLabel(this))
    , list_(new QListWidget(this))
{
    setObjectName(QStringLiteral("templatePicker"));
    setFrameShape(QFrame::StyledPanel);
    setFixedWidth(width);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);

    search_->setObjectName(QStringLiteral("templateSearch"));
    search_->setPlaceholderText(qtTrId("templates.search"));
    search_->setAccessibleName(qtTrId("templates.search"));
    // The filter sees Up and Down before the line edit does, which lets the user move through the
    // list while typing.
    search_->installEventFilter(this);
    column->addWidget(search_);

    empty_->setObjectName(QStringLiteral("templatesEmpty"));
    empty_->setWordWrap(true);
    QPalette secondary = empty_->palette();
    secondary.setColor(QPalette::WindowText, DesignTokens::color(CVColor::textSecondary));
    empty_->setPalette(secondary);
    column->addWidget(empty_);

    list_->setObjectName(QStringLiteral("templateList"));
    // setItemDelegate does not take ownership, so the list is made the delegate's parent to have
    // it deleted.
    list_->setItemDelegate(new TemplateRowDelegate(list_));
    list_->setFrameShape(QFrame::NoFrame);
    list_->setSpacing(0);
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Clicking a row leaves the focus in the search field, so typing and the arrow keys go on
    // working.
    list_->setFocusPolicy(Qt::NoFocus);
    column->addWidget(list_);

    auto* footer = new QHBoxLayout;
    footer->addWidget(captionLabel(qtTrId("templates.variablesHint"), CVColor::textTertiary), 1);
    auto* manage = new QPushButton(qtTrId("templates.manage"), this);
    manage->setObjectName(QStringLiteral("manageTemplates"));
    manage->setFlat(true);
    manage->setCursor(Qt::PointingHandCursor);
    QPalette link = manage->palette();
    link.setColor(QPalette::ButtonText, DesignTokens::color(CVColor::textLink));
    manage->setPalette(link);
    footer->addWidget(manage);
    column->addLayout(footer);

    // The query is set first because refresh() reads the matches from choice_.
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
        choice_.setQuery(text);
        refresh();
    });
    connect(search_, &QLineEdit::returnPressed, this, [this] { pick(choice_.chosen()); });
    connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        const int row = list_->row(item);
        // The list row is also the index into shown_, because refresh() fills both in one pass;
        // the bounds check guards the vector access.
        if (row >= 0 && row < static_cast<int>(shown_.size())) {
            pick(shown_[static_cast<std::size_t>(row)]);
        }
    });
    connect(manage, &QPushButton::clicked, this, [this] {
        if (actions_.manage) {
            actions_.manage();
        }
    });
    // Gives the panel its rows or empty text and its size before setTemplates() is called.
    refresh();
    search_->setFocus();
}

void TemplatePicker::setTemplates(std::vector<TemplateText> templates)
{
    choice_.setTemplates(std::move(templates));
    refresh();
}

void TemplatePicker::refresh()
{
    shown_ = choice_.matches();
    list_->clear();
    for (const TemplateText& text : shown_) {
        auto* item = new QListWidgetItem(text.name, list_);
        item->setData(bodyRole, TemplateChoice::oneLine(text.body));
    }
    const int rows = static_cast<int>(shown_.size());
    // The list grows with its rows up to the maximum: 3 rows take 126 and 6 take 252, while 7
    // would need 294 and are held to 260, with the rest reached by scrolling.
    list_->setFixedHeight(std::min(rowHeight * rows, maximumListHeight));
    list_->setVisible(rows > 0);
    // clear() dropped the widget's current row, so the highlight is put back from choice_.
    list_->setCurrentRow(rows > 0 ? choice_.highlighted() : -1);
    empty_->setVisible(rows == 0);
    // Having no templates at all is told apart from a query that matches none of them.
    empty_->setText(choice_.templates().empty() ? qtTrId("templates.empty") : qtTrId("templates.noMatch"));
    // The popup is a window of its own with no parent layout to resize it, so it has to adjust
    // itself when the list grows or shrinks.
    adjustSize();
}

bool TemplatePicker::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == search_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // When move() reports false the key falls through to the base class. Other keys do as
        // well, so Return reaches the line edit and comes back as returnPressed.
        if ((key == Qt::Key_Down || key == Qt::Key_Up) && choice_.move(key == Qt::Key_Down ? 1 : -1)) {
            list_->setCurrentRow(choice_.highlighted());
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

// Does nothing without a choice, as may happen when Return is pressed with no match, or when the
// owner set no pick callback.
void TemplatePicker::pick(const std::optional<TemplateText>& chosen)
{
    if (chosen && actions_.pick) {
        actions_.pick(*chosen);
    }
}

}  // namespace corvane
