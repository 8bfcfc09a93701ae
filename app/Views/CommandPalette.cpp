/*
 * Shows the entries for a query and runs the one chosen. Each change of the text rebuilds the
 * rows, picks the results page or the "no results" page and puts the highlight back on the first
 * row. Arrow keys are caught on their way to the query field and clicks come from the list, but
 * both go through highlight(), which keeps the row model, the view's selection and highlighted_ in
 * step. Return and clicks end in run(), which closes the palette before the entry's action starts.
 */
#include "Views/CommandPalette.h"

#include "App/Commands.h"
#include "App/Palette/PaletteEntries.h"
#include "Views/DesignTokens.h"
#include "Views/Icons.h"
#include "Views/PaletteRows.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace corvane {

CommandPalette::CommandPalette(const PaletteEntries& entries, Commands& commands, PaletteMode mode,
    std::vector<PaletteItem> programItems, QWidget* parent)
    : QDialog(parent)
    , entries_(entries)
    , commands_(commands)
    , mode_(mode)
    , programItems_(std::move(programItems))
    , query_(new QLineEdit(this))
    , pages_(new QStackedWidget(this))
    , noResults_(new QLabel(qtTrId("palette.noResults"), pages_))
    , list_(new QListView(pages_))
    , rows_(new PaletteRows(this))
{
    setObjectName(QStringLiteral("commandPalette"));
    setWindowModality(Qt::WindowModal);
    setFixedSize(frameSize);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(QMargins());
    column->setSpacing(0);

    auto* header = new QWidget(this);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(12, 12, 12, 12);
    headerRow->setSpacing(8);
    auto* icon = new QLabel(header);
    const QString symbol = mode == PaletteMode::move ? QStringLiteral("folder") : QStringLiteral("command");
    icon->setPixmap(Icons::tinted(symbol, DesignTokens::color(CVColor::textSecondary)).pixmap(20, 20));
    icon->setAccessibleName(QString());
    headerRow->addWidget(icon, 0, Qt::AlignVCenter);
    query_->setObjectName(QStringLiteral("paletteQuery"));
    query_->setFrame(false);
    query_->setPlaceholderText(mode == PaletteMode::move ? qtTrId("palette.movePrompt") : qtTrId("palette.prompt"));
    QFont titleFont = query_->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.25);
    query_->setFont(titleFont);
    headerRow->addWidget(query_, 1, Qt::AlignVCenter);
    column->addWidget(header);

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    column->addWidget(divider);

    noResults_->setObjectName(QStringLiteral("paletteNoResults"));
    noResults_->setAlignment(Qt::AlignCenter);
    noResults_->setMinimumHeight(80);
    QPalette secondary = noResults_->palette();
    secondary.setColor(QPalette::WindowText, DesignTokens::color(CVColor::textSecondary));
    noResults_->setPalette(secondary);
    list_->setObjectName(QStringLiteral("paletteList"));
    // The model has to be set before the first refresh(), because highlight() uses the selection
    // model that the view creates along with it.
    list_->setModel(rows_);
    // The view does not take ownership of a delegate, so the list is made its parent.
    list_->setItemDelegate(new PaletteRowDelegate(list_));
    // Lets the view measure one row and use that size for the rest, so the delegate must give
    // every row the same height.
    list_->setUniformItemSizes(true);
    list_->setFrameShape(QFrame::NoFrame);
    // The selection follows the highlight only, so assistive technology hears the highlighted row
    // as the selected one; the delegate draws the highlight itself.
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Typing stays in the query field; the list only shows and takes clicks.
    list_->setFocusPolicy(Qt::NoFocus);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* noResultsPage = new QWidget(pages_);
    auto* noResultsColumn = new QVBoxLayout(noResultsPage);
    noResultsColumn->addWidget(noResults_);
    noResultsColumn->addStretch(1);
    // The order of these two calls fixes the page numbers refresh() uses: 0 for the message, 1 for
    // the list.
    pages_->addWidget(noResultsPage);
    pages_->addWidget(list_);
    column->addWidget(pages_, 1);

    // The query field keeps the keyboard focus, so the arrow keys arrive there and have to be
    // picked out by eventFilter().
    query_->installEventFilter(this);
    connect(query_, &QLineEdit::textChanged, this, &CommandPalette::refresh);
    connect(query_, &QLineEdit::returnPressed, this, &CommandPalette::run);
    connect(list_, &QListView::clicked, this, [this](const QModelIndex& index) {
        highlight(index.row());
        run();
    });
    // Fills the list for the empty query. It comes after the pages, the model and the selection
    // mode are in place, since it touches all of them.
    refresh();
    query_->setFocus();
}

void CommandPalette::refresh()
{
    // Built anew from the model every time, so the entries follow it.
    rows_->setItems(entries_.shown(mode_, query_->text(), programItems_));
    pages_->setCurrentIndex(rows_->items().empty() ? 0 : 1);
    // Row 0 of the new list is a different entry even if row 0 was highlighted before. Resetting
    // to -1 keeps highlight() from returning early and leaving the new rows without a highlight.
    highlighted_ = -1;
    highlight(0);
}

void CommandPalette::highlight(int row)
{
    if (row == highlighted_) {
        return;
    }
    highlighted_ = row;
    rows_->setHighlighted(row);
    // With no rows, highlight(0) lands in the other branch: highlighted_ is 0 but nothing is
    // selected, and run() rejects it because 0 is not below the item count.
    if (row >= 0 && row < rows_->rowCount()) {
        list_->selectionModel()->setCurrentIndex(rows_->index(row), QItemSelectionModel::ClearAndSelect);
        list_->scrollTo(rows_->index(row));
    } else {
        list_->selectionModel()->clear();
    }
}

bool CommandPalette::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == query_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const int count = rows_->rowCount();
        switch (key->key()) {
        case Qt::Key_Down:
            // Stops at the last row: with 3 rows and row 2 highlighted, min(3, 2) stays at 2. The
            // inner max keeps an empty list at 0 instead of -1.
            highlight(std::min(highlighted_ + 1, std::max(count - 1, 0)));
            // Returning true consumes the key, so the query field does not act on it as well.
            return true;
        case Qt::Key_Up:
            highlight(std::max(highlighted_ - 1, 0));
            return true;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void CommandPalette::run()
{
    const std::vector<PaletteItem>& items = rows_->items();
    if (highlighted_ < 0 || highlighted_ >= static_cast<int>(items.size())) {
        return;
    }
    // The entry may replace the list (or ask for a new palette), so it runs from a copy.
    const std::function<void()> action = items[static_cast<std::size_t>(highlighted_)].run;
    // Both the copied action and this order matter: an entry that asks for a palette sets a new
    // request, which closing afterwards would clear again.
    closePalette();
    action();
}

void CommandPalette::closePalette()
{
    // The request is cleared first. If that already leads to the sheet being dismissed, the
    // visibility test below keeps it from being finished a second time.
    if (commands_.palette()) {
        commands_.setPalette(std::nullopt);
    }
    if (isVisible()) {
        QDialog::done(QDialog::Rejected);
    }
}

}  // namespace corvane
