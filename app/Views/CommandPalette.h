#pragma once

#include "App/Palette/PaletteItem.h"
#include "App/PaletteMode.h"

#include <QDialog>

#include <vector>

class QLabel;
class QLineEdit;
class QListView;
class QStackedWidget;

namespace corvane {

class Commands;
class PaletteEntries;
class PaletteRows;

// The command palette sheet: a query field over the entries of its mode, narrowed as the user
// types. The arrows move the highlight (it stops at both ends), Return or a click runs the
// highlighted entry, Escape closes. Choosing an entry closes the palette first and then runs it,
// so an entry that asks for the palette again (the move command) gets a fresh one. The window
// that presents it clears the model's request when it is dismissed any other way.
class CommandPalette : public QDialog {
    Q_OBJECT

public:
    static constexpr QSize frameSize{560, 420};

    // `programItems`: the program's own commands (quit, preferences, about), listed in commands mode.
    CommandPalette(const PaletteEntries& entries, Commands& commands, PaletteMode mode,
        std::vector<PaletteItem> programItems = {}, QWidget* parent = nullptr);

    PaletteMode mode() const noexcept { return mode_; }
    QLineEdit* queryField() const { return query_; }
    QListView* list() const { return list_; }
    const PaletteRows& rows() const { return *rows_; }
    int highlighted() const noexcept { return highlighted_; }

    // Runs the highlighted entry after closing; does nothing while no entry is highlighted.
    void run();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void highlight(int row);
    // Clears the model's request and dismisses the sheet.
    void closePalette();

    const PaletteEntries& entries_;
    Commands& commands_;
    PaletteMode mode_;
    std::vector<PaletteItem> programItems_;
    QLineEdit* query_;
    QStackedWidget* pages_;
    QLabel* noResults_;
    QListView* list_;
    PaletteRows* rows_;
    int highlighted_ = 0;
};

}  // namespace corvane
