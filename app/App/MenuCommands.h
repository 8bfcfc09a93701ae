#pragma once

#include "CoreModel/Mailbox.h"

#include <vector>

namespace corvane {

class Commands;
class ListSelection;
class PrintPreparation;
class SidebarState;

// When each entry of the menu bar may run. The menu bar stands in every window; while a compose
// window has the focus the message actions and the search are off, since they would act on a
// selection the user cannot see. Reads the model's state each time it is asked. GUI thread only.
class MenuCommands {
public:
    enum class Entry {
        newMessage,
        saveAttachments,
        print,
        exportPDF,
        reply,
        replyAll,
        forward,
        quickReply,
        archive,
        deleteMessages,
        toggleRead,
        toggleFlag,
        moveTo,
        snooze,
        showContact,
        palette,
        search,
        unifiedInbox,
        favorite,
        newFolder,
        drafts,
        checkForUpdates,
        quit,
        preferences,
        about,
    };

    // How many favourites get an entry (Ctrl+2 to Ctrl+9).
    static constexpr std::size_t favoriteEntries = 8;

    MenuCommands(const Commands& commands, const ListSelection& list, const SidebarState& sidebar,
        const PrintPreparation& printing);

    // The message actions: off while a compose window has the focus, when the commands cannot
    // archive (nothing selected, no mail service) or in the attachment library.
    bool canAct(bool composeFocused) const;
    bool isEnabled(Entry entry, bool composeFocused) const;
    // The favourites the menu lists, in the sidebar's order.
    std::vector<Mailbox> favorites() const;

private:
    bool oneSelected() const;
    bool librarySelected() const;

    const Commands& commands_;
    const ListSelection& list_;
    const SidebarState& sidebar_;
    const PrintPreparation& printing_;
};

}  // namespace corvane
