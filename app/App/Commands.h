#pragma once

#include "App/PaletteMode.h"
#include "App/ShortcutAction.h"
#include "App/SnoozeRequest.h"
#include "CoreModel/ComposeKind.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <optional>

namespace corvane {

class AppContext;
class FolderActions;
class ListSelection;
class MessageActions;
class SidebarState;

// The command set: whether a command can run now and running it, on the selected rows in list
// order. Every path that runs a command (menus, palette, keys) ends here, so the same rules hold
// on each; a command whose preconditions do not hold does nothing. Also holds the requests the
// commands make of other views: the palette's mode and the snooze picker.
//
// A field whose type compares equal signals only when a new value differs. GUI thread only.
class Commands : public QObject {
    Q_OBJECT

public:
    Commands(const AppContext& context, ListSelection& list, const SidebarState& sidebar, MessageActions& messages,
        FolderActions& folders, QObject* parent = nullptr);

    // Makes a draft of the kind, with the parent, and opens its window (with its template picker
    // open for a quick reply); set by the model.
    using Compose
        = std::function<void(ComposeKind kind, std::optional<std::int64_t> parentId, bool openTemplatePicker)>;
    void setCompose(Compose compose) { compose_ = std::move(compose); }

    bool canPerform(ShortcutAction action) const;
    void perform(ShortcutAction action);

    // The open command palette's mode; nothing while it is closed.
    std::optional<PaletteMode> palette() const noexcept { return palette_; }
    void setPalette(std::optional<PaletteMode> mode);
    const std::optional<SnoozeRequest>& snoozePicker() const noexcept { return snoozePicker_; }
    void setSnoozePicker(std::optional<SnoozeRequest> request);

signals:
    void paletteChanged();
    void snoozePickerChanged();

private:
    void compose(ComposeKind kind, std::optional<std::int64_t> parentId, bool openTemplatePicker = false);

    const AppContext& context_;
    ListSelection& list_;
    const SidebarState& sidebar_;
    MessageActions& messages_;
    FolderActions& folders_;
    std::optional<PaletteMode> palette_;
    std::optional<SnoozeRequest> snoozePicker_;
    Compose compose_;
};

}  // namespace corvane
