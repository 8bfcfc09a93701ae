// When the menu bar's entries may run: the message actions follow the selection, the mail
// service, the attachment library and a focused compose window; the rest follow their own rules.
#include "App/AppModel.h"
#include "App/MenuCommands.h"
#include "Folders/FolderStore.h"
#include "StartedModel.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace corvane {
namespace {

using Entry = MenuCommands::Entry;
using testing::StartedModel;

class MenuCommandsTest : public StartedModel {
protected:
    void SetUp() override { startModel(); }

    MenuCommands commands() const
    {
        return MenuCommands(model->commands(), model->list(), model->sidebar(), model->printing());
    }

    // Every entry's state, by name, so a failing row says which.
    std::map<std::string, bool> states(bool composeFocused) const
    {
        const MenuCommands menu = commands();
        const std::map<std::string, Entry> entries{{"newMessage", Entry::newMessage},
            {"saveAttachments", Entry::saveAttachments}, {"print", Entry::print}, {"exportPDF", Entry::exportPDF},
            {"reply", Entry::reply}, {"replyAll", Entry::replyAll}, {"forward", Entry::forward},
            {"quickReply", Entry::quickReply}, {"archive", Entry::archive}, {"delete", Entry::deleteMessages},
            {"toggleRead", Entry::toggleRead}, {"toggleFlag", Entry::toggleFlag}, {"moveTo", Entry::moveTo},
            {"snooze", Entry::snooze}, {"showContact", Entry::showContact}, {"palette", Entry::palette},
            {"search", Entry::search}, {"unifiedInbox", Entry::unifiedInbox}, {"drafts", Entry::drafts},
            {"checkForUpdates", Entry::checkForUpdates}};
        std::map<std::string, bool> result;
        for (const auto& [name, entry] : entries) {
            result[name] = menu.isEnabled(entry, composeFocused);
        }
        return result;
    }

    // The states of the named entries change from `base`; every other entry keeps its state.
    static std::map<std::string, bool> with(std::map<std::string, bool> base, const std::map<std::string, bool>& changes)
    {
        for (const auto& [name, value] : changes) {
            base[name] = value;
        }
        return base;
    }
};

TEST_F(MenuCommandsTest, EnableTableFollowsAccountsSelectionLibraryComposeAndPrinting)
{
    const std::map<std::string, bool> always{{"palette", true}, {"unifiedInbox", true}, {"drafts", true},
        {"checkForUpdates", true}, {"search", true}};
    const std::map<std::string, bool> messageActions{{"archive", true}, {"delete", true}, {"toggleRead", true},
        {"toggleFlag", true}, {"moveTo", true}, {"snooze", true}};
    const std::map<std::string, bool> single{{"reply", true}, {"replyAll", true}, {"forward", true},
        {"showContact", true}, {"print", true}, {"exportPDF", true}};

    // No account, nothing selected.
    const std::map<std::string, bool> nothing = with(states(false), {});
    for (const auto& [name, enabled] : nothing) {
        EXPECT_EQ(enabled, always.contains(name)) << name;
    }

    const std::int64_t account = addAccount("asa@example.se");
    const std::int64_t inbox = addMailbox(account, "INBOX", MailboxRole::inbox);
    const std::int64_t first = addMessage(account, inbox);
    const std::int64_t second = addMessage(account, inbox);
    settle();
    show({first, second});
    std::map<std::string, bool> accountOnly = with(nothing, {{"newMessage", true}, {"quickReply", true}});
    EXPECT_EQ(states(false), accountOnly);

    model->list().setSelectedMessageIds({first});
    const std::map<std::string, bool> one
        = with(with(with(accountOnly, messageActions), single), {{"saveAttachments", true}});
    EXPECT_EQ(states(false), one);

    // Two selected: no reply, contact or printing; the actions stay.
    model->list().setSelectedMessageIds({first, second});
    EXPECT_EQ(states(false), with(one, {{"reply", false}, {"replyAll", false}, {"forward", false},
                                           {"showContact", false}, {"print", false}, {"exportPDF", false}}));

    // A focused compose window: the message actions and the search are off, Ctrl+K still runs.
    model->list().setSelectedMessageIds({first});
    EXPECT_EQ(states(true),
        with(one, {{"archive", false}, {"delete", false}, {"toggleRead", false}, {"toggleFlag", false},
                      {"moveTo", false}, {"snooze", false}, {"search", false}}));

    // While a print is prepared, neither print entry runs.
    ASSERT_TRUE(model->printing().begin());
    EXPECT_EQ(states(false), with(one, {{"print", false}, {"exportPDF", false}}));
    model->printing().end();

    // The attachment library: actions, saving and printing off; reply and contact follow the selection.
    model->list().setSelection(MailboxSelection::attachments());
    model->list().setSelectedMessageIds({first});
    EXPECT_EQ(states(false),
        with(one, {{"archive", false}, {"delete", false}, {"toggleRead", false}, {"toggleFlag", false},
                      {"moveTo", false}, {"snooze", false}, {"saveAttachments", false}, {"print", false},
                      {"exportPDF", false}}));
}

TEST_F(MenuCommandsTest, TheFirstEightFavouritesGetEntries)
{
    const std::int64_t account = addAccount("asa@example.se");
    EXPECT_TRUE(commands().favorites().empty());
    for (int folder = 0; folder < 10; ++folder) {
        const std::int64_t id = addMailbox(account, "Projekt " + std::to_string(folder));
        FolderStore(*store).setFavorite(id, true);
    }
    settle();
    const std::vector<Mailbox> favorites = commands().favorites();
    ASSERT_EQ(favorites.size(), MenuCommands::favoriteEntries);
    const std::vector<Mailbox> all = model->sidebar().favorites();
    ASSERT_EQ(all.size(), 10u);
    for (std::size_t index = 0; index < favorites.size(); ++index) {
        EXPECT_EQ(favorites[index].id, all[index].id);
    }
}

}  // namespace
}  // namespace corvane
