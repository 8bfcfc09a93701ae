#pragma once

#include "App/Compose/OpenDrafts.h"
#include "App/MenuCommands.h"
#include "App/Palette/PaletteItem.h"

#include <QMenuBar>

#include <functional>
#include <map>
#include <vector>

class QMenu;

namespace corvane {

class AppModel;
class PrintCommands;
class ProgramCommands;

// The menu bar with every command, one in each top-level window (Qt has no application-wide bar):
// File (new message, the open drafts, save attachments, print, export as PDF, quit), Edit
// (preferences), the message and mailbox menus, and Help (check for updates, about). Each entry is enabled as MenuCommands says and
// acts on the model; the keys work in the bar's window. In a compose window the message actions
// and the search are off, and Ctrl+K opens that window's template picker instead of the palette.
//
// GUI thread; the model outlives it.
class MenuBar : public QMenuBar {
    Q_OBJECT

public:
    using Entry = MenuCommands::Entry;

    // `openTemplatePicker` is the compose window's own, given only to the bar of a compose window.
    MenuBar(AppModel& model, QWidget* window, std::function<void()> openTemplatePicker = {});
    ~MenuBar() override;

    void setCheckForUpdates(std::function<void()> check) { checkForUpdates_ = std::move(check); }
    // Quit, preferences and about act through these; until they are given, those entries do nothing.
    void setProgramCommands(const ProgramCommands* program) { program_ = program; }
    // The palette's entries for quit, preferences and about: the menu's own, with their keys.
    std::vector<PaletteItem> programItems() const;

    QAction* action(Entry entry) const { return actions_.at(entry); }
    // One per listed favourite, in order.
    const std::vector<QAction*>& favoriteActions() const noexcept { return favoriteActions_; }
    QMenu* draftsMenu() const noexcept { return drafts_; }
    // Enabled states from the model as it is now.
    void refresh();
    // Lists the open drafts as read now; the menu fills when the read comes back.
    void reloadDrafts();

private:
    QAction* add(QMenu* menu, Entry entry, const char* title, QList<QKeySequence> keys, std::function<void()> run);
    void buildFavorites();
    void followMail();
    void showDrafts(const std::vector<OpenDrafts::Title>& drafts);
    // The delete entry (Delete): in a text field, what Delete does there; otherwise the selected
    // messages go to the trash.
    void deleteOrEditText();
    bool composeFocused() const { return static_cast<bool>(openTemplatePicker_); }

    AppModel& model_;
    QWidget* window_;
    MenuCommands commands_;
    std::function<void()> openTemplatePicker_;
    std::function<void()> checkForUpdates_;
    const ProgramCommands* program_ = nullptr;
    PrintCommands* printing_;
    std::map<Entry, QAction*> actions_;
    QMenu* drafts_ = nullptr;
    QMenu* mailbox_ = nullptr;
    QAction* favoritesEnd_ = nullptr;
    std::vector<QAction*> favoriteActions_;
    QMetaObject::Connection enginesConnection_;
};

}  // namespace corvane
