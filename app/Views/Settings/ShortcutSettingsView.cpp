/*
 * Lets the user choose a shortcut style and lists the matching keys. The constructor builds the
 * fixed frame once, and showStyle fills in what depends on the stored style. A click does not
 * touch the display directly: it writes the user default, and the context's change signal for that
 * key then runs showStyle, so a change made elsewhere takes the same path.
 */
#include "Views/Settings/ShortcutSettingsView.h"

#include "App/AppContext.h"
#include "App/Settings/ChoicePreference.h"
#include "App/Settings/ShortcutGrid.h"
#include "App/ShortcutInfo.h"
#include "Views/Accounts/FormField.h"
#include "Views/CommandKeys.h"
#include "Views/DesignTokens.h"
#include "Views/PlainLabel.h"
#include "Views/Settings/SettingsForm.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace corvane {

ShortcutSettingsView::ShortcutSettingsView(AppContext& context, QWidget* parent)
    : QWidget(parent)
    , context_(context)
    , styles_(new QButtonGroup(this))
{
    setObjectName(QStringLiteral("shortcutSettings"));
    QVBoxLayout* page = SettingsForm::page(*this);

    const ChoicePreference& style = shortcutStylePreference();
    QFormLayout* choice = SettingsForm::section(*page, QString(), "style");
    auto* radios = new QWidget(this);
    auto* radioColumn = new QVBoxLayout(radios);
    radioColumn->setContentsMargins(QMargins());
    for (std::size_t index = 0; index < style.options.size(); ++index) {
        auto* radio = new QRadioButton(QCoreApplication::translate(nullptr, style.options[index].title), radios);
        radio->setObjectName(QString::fromLatin1(style.options[index].value));
        // The button id is the option's index, which lets idClicked feed style.value() and
        // shownIndex() pick the button without a lookup table.
        styles_->addButton(radio, static_cast<int>(index));
        radioColumn->addWidget(radio);
    }
    choice->addRow(FormField::label(QCoreApplication::translate(nullptr, style.title), this), radios);
    // Created empty; showStyle at the end of the constructor supplies the text.
    explanation_ = SettingsForm::note(QString(), this);
    explanation_->setObjectName(QStringLiteral("explanation"));
    choice->addRow(explanation_);

    QFormLayout* list = SettingsForm::section(*page, qtTrId("shortcuts.list"), "list");
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    grid_ = new QWidget(scroll);
    grid_->setObjectName(QStringLiteral("grid"));
    scroll->setWidget(grid_);
    auto* gridLayout = new QGridLayout(grid_);
    gridLayout->setHorizontalSpacing(16);
    gridLayout->setVerticalSpacing(4);
    gridLayout->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    list->addRow(scroll);
    // The form's parent widget is the section's group box, the item that the page column holds.
    // Its stretch of 1 gives the spare height to the shortcut list, while the style section keeps
    // its natural height.
    page->setStretchFactor(list->parentWidget(), 1);

    // Only a click of the user writes the style.
    connect(styles_, &QButtonGroup::idClicked, this,
        [this, &style](int id) { context_.setUserDefault(QString::fromLatin1(style.key), style.value(id)); });
    connect(&context_, &AppContext::userDefaultChanged, this, [this, &style](const QString& key) {
        if (key == QLatin1String(style.key)) {
            showStyle();
        }
    });
    // Comes last because showStyle uses the buttons, the explanation label and the grid's layout
    // created above.
    showStyle();
}

void ShortcutSettingsView::showStyle()
{
    const ChoicePreference& style = shortcutStylePreference();
    const QVariant stored = context_.userDefault(QString::fromLatin1(style.key));
    // Checking a button from code does not emit idClicked, so showing the stored style cannot
    // write it back. The index from shownIndex must be the id of an existing button, since the
    // result is used without a null check.
    styles_->button(style.shownIndex(stored))->setChecked(true);
    const bool singleKey = ShortcutInfo::singleKeyStyle(stored);
    explanation_->setText(singleKey ? qtTrId("shortcuts.style.gmailInfo") : qtTrId("shortcuts.style.corvaneInfo"));

    auto* layout = static_cast<QGridLayout*>(grid_->layout());
    // A layout item does not own its widget, so both are deleted; removing the item alone would
    // leave the old labels as children of the grid, drawn under the new ones. Taking index 0 until
    // null comes back empties the layout whatever its size.
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const ShortcutGrid grid = ShortcutGrid::forStyle(singleKey);
    for (int column = 0; column < grid.header.size(); ++column) {
        auto* header = new PlainLabel(grid.header[column], grid_);
        header->setObjectName(QStringLiteral("header-%1").arg(column));
        SettingsForm::setTextSize(*header, SettingsForm::TextSize::caption);
        // Read back after setTextSize, so that the heavier weight is added to the caption size
        // instead of replacing it.
        QFont font = header->font();
        font.setWeight(QFont::DemiBold);
        header->setFont(font);
        layout->addWidget(header, 0, column);
    }
    // The fixed font and the secondary colour are prepared once for the key cells; column 0 keeps
    // the label's default look and its text unchanged.
    QFont keyFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    QPalette keyPalette = palette();
    keyPalette.setColor(QPalette::WindowText, DesignTokens::color(CVColor::textSecondary));
    for (std::size_t row = 0; row < grid.rows.size(); ++row) {
        const ShortcutGrid::Row& entry = grid.rows[row];
        for (int column = 0; column < entry.cells.size(); ++column) {
            // Key texts as the menus write them (Ctrl+Alt+A), never in the table's glyphs.
            const QString text = column > 0 ? nativeKeys(entry.cells[column]) : entry.cells[column];
            auto* cell = new PlainLabel(text, grid_);
            cell->setObjectName(QStringLiteral("cell-%1-%2").arg(row).arg(column));
            if (column > 0) {
                cell->setFont(keyFont);
                cell->setPalette(keyPalette);
            }
            // Layout row 0 holds the headers, so entry 0 lands in row 1 and entry 4 in row 5. The
            // object name keeps the entry's own number: cell-0-1 sits in layout row 1.
            layout->addWidget(cell, static_cast<int>(row) + 1, column);
        }
    }
}

}  // namespace corvane
