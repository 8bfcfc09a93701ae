// What the command palette lists on a seeded database: the entries per mode and selection, their
// order and filtering, and what choosing one does.
#include "App/AppModel.h"
#include "App/Translations.h"
#include "QtEventLoop.h"
#include "Queue/QueueStore.h"
#include "StartedModel.h"
#include "Storage/AccountStore.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace corvane::testing {
namespace {

class PaletteEntriesTest : public StartedModel {
protected:
    void SetUp() override
    {
        startModel({.userDefault = defaultsFrom(defaults)});
        Translations::install(*QCoreApplication::instance(), QLocale(QLocale::English));
    }

    // Account A (named) with inbox, archive and a nested custom folder; Gmail account G (no name)
    // with its all-mail label; account H whose all-mail label is its archive.
    void seedAccounts()
    {
        accountA = *AccountStore(*store)
                        .save(Account{.kind = AccountKind::imap,
                            .email = "a@example.org",
                            .displayName = "Alice",
                            .color = "teal",
                            .status = AccountStatus::active,
                            .createdAt = clock->now()})
                        .id;
        inboxA = addMailbox(accountA, "INBOX", MailboxRole::inbox);
        archiveA = addMailbox(accountA, "Archive", MailboxRole::archive);
        projectsA = addMailbox(accountA, "Work/Projects");
        accountG = addAccount("g@example.org", AccountKind::gmail);
        inboxG = addMailbox(accountG, "INBOX", MailboxRole::inbox);
        allMailG = *AccountStore(*store)
                        .save(Mailbox(std::nullopt, accountG, "ALL", "All Mail", "All Mail", MailboxRole::custom))
                        .id;
        accountH = addAccount("h@example.org", AccountKind::gmail);
        allMailH = *AccountStore(*store)
                        .save(Mailbox(std::nullopt, accountH, "ALL", "All Mail", "All Mail", MailboxRole::archive))
                        .id;
        settle();
        ASSERT_EQ(model->sidebar().accountTrees().size(), 3u);
    }

    std::vector<PaletteItem> shown(PaletteMode mode, const QString& query = {}) const
    {
        return model->palette().shown(mode, query);
    }

    static std::vector<QString> ids(const std::vector<PaletteItem>& items)
    {
        std::vector<QString> result;
        for (const PaletteItem& item : items) {
            result.push_back(item.id);
        }
        return result;
    }

    static const PaletteItem& item(const std::vector<PaletteItem>& items, const QString& id)
    {
        const auto found
            = std::find_if(items.begin(), items.end(), [&id](const PaletteItem& item) { return item.id == id; });
        EXPECT_NE(found, items.end()) << id.toStdString();
        return *found;
    }

    static QString go(std::int64_t id) { return QStringLiteral("go-%1").arg(id); }
    static QString move(std::int64_t id) { return QStringLiteral("move-%1").arg(id); }

    std::map<QString, QVariant> defaults;
    std::int64_t accountA = 0, inboxA = 0, archiveA = 0, projectsA = 0;
    std::int64_t accountG = 0, inboxG = 0, allMailG = 0, accountH = 0, allMailH = 0;
};

TEST_F(PaletteEntriesTest, BlankQueryListsRunnableCommandsInTableOrderThenEveryMailbox)
{
    seedAccounts();
    const std::int64_t message = addMessage(accountA, inboxA);
    show({message});
    model->list().setSelectedMessageId(message);

    const std::vector<QString> expected{"action-compose", "action-reply", "action-replyAll", "action-forward",
        "action-archive", "action-delete", "action-toggleRead", "action-markRead", "action-markUnread",
        "action-toggleFlag", "action-moveTo", "action-snooze", "action-next", "action-previous", "action-search",
        "action-goInbox", "action-goSent", "action-goDrafts", "action-goArchive", "action-goTrash", "action-quickReply",
        "go-unified", go(inboxA), go(archiveA), go(projectsA), go(inboxG), go(allMailH)};
    EXPECT_EQ(ids(shown(PaletteMode::commands)), expected);
    // Spaces and tabs only: the same list and no search entry.
    EXPECT_EQ(ids(shown(PaletteMode::commands, QStringLiteral(" \t "))), expected);

    const std::vector<PaletteItem> items = shown(PaletteMode::commands);
    const PaletteItem& archive = item(items, "action-archive");
    EXPECT_EQ(archive.title, "Archive");
    EXPECT_EQ(archive.keys, "⌃⌘A");
    EXPECT_EQ(archive.subtitle, std::nullopt);
    EXPECT_EQ(archive.systemImage, "archivebox");
    EXPECT_EQ(item(items, "action-goTrash").keys, std::nullopt);
    // Snoozing opens the snooze sheet for the selection.
    EXPECT_EQ(item(items, "action-snooze").keys, "⌃⌘S");
    item(items, "action-snooze").run();
    EXPECT_EQ(model->commands().snoozePicker(), SnoozeRequest{{message}});
    EXPECT_EQ(item(items, "go-unified").title, "Go to All Inboxes");
    EXPECT_EQ(item(items, go(inboxA)).title, "Go to Inbox");
    EXPECT_EQ(item(items, go(inboxA)).subtitle, "Alice");
    EXPECT_EQ(item(items, go(inboxG)).subtitle, "g@example.org");
    // A custom folder by its stored path.
    EXPECT_EQ(item(items, go(projectsA)).title, "Go to Work/Projects");
    EXPECT_EQ(item(items, go(projectsA)).systemImage, "folder");
    EXPECT_EQ(item(items, go(allMailH)).title, "Go to Archive");

    // Only the exact "gmail" shows the single keys.
    defaults[QStringLiteral("shortcutStyle")] = QStringLiteral("gmail");
    EXPECT_EQ(item(shown(PaletteMode::commands), "action-archive").keys, "E  ⌃⌘A");
    EXPECT_EQ(item(shown(PaletteMode::commands), "action-markRead").keys, "⇧I");
    defaults[QStringLiteral("shortcutStyle")] = QStringLiteral("Gmail");
    EXPECT_EQ(item(shown(PaletteMode::commands), "action-archive").keys, "⌃⌘A");

    // Without a selection or rows the message commands leave, a new message stays; without
    // accounts the go-to roles go too.
    show({});
    model->list().setSelectedMessageIds({});
    const std::vector<QString> idle = ids(shown(PaletteMode::commands));
    EXPECT_EQ(std::vector<QString>(idle.begin(), idle.begin() + 2), (std::vector<QString>{"action-compose", "action-search"}));
}

TEST_F(PaletteEntriesTest, TypingNarrowsAndRanksThenAddsTheSearchEntryLast)
{
    seedAccounts();
    const std::int64_t message = addMessage(accountA, inboxA);
    show({message});
    model->list().setSelectedMessageId(message);

    std::vector<PaletteItem> items = shown(PaletteMode::commands, QStringLiteral("arch"));
    // "Archive" begins with the token; the go-to entries only have a word that does, in their
    // order; "Search" holds it inside a word.
    EXPECT_EQ(ids(items),
        (std::vector<QString>{
            "action-archive", "action-goArchive", go(archiveA), go(allMailH), "action-search", "search"}));
    EXPECT_EQ(items.back().title, "Search for “arch”");

    items = shown(PaletteMode::commands, QStringLiteral("  proj\t"));
    EXPECT_EQ(ids(items), (std::vector<QString>{go(projectsA), "search"}));
    items.back().run();
    EXPECT_EQ(model->list().searchText(), "proj");
    items.front().run();
    EXPECT_EQ(model->list().selection(), MailboxSelection::mailbox(projectsA));
    item(shown(PaletteMode::commands), "go-unified").run();
    EXPECT_EQ(model->list().selection(), MailboxSelection::unifiedInbox());

    // Nothing matches: only the search entry, which runs a search for the text.
    EXPECT_EQ(ids(shown(PaletteMode::commands, QStringLiteral("zzz"))), std::vector<QString>{"search"});
    // A command entry runs the command.
    item(shown(PaletteMode::commands), "action-moveTo").run();
    EXPECT_EQ(model->commands().palette(), PaletteMode::move);
}

TEST_F(PaletteEntriesTest, MoveModeListsTheTargetsOfOneAccountsSelectionAndNeverSearches)
{
    seedAccounts();
    const std::int64_t first = addMessage(accountA, inboxA);
    const std::int64_t second = addMessage(accountA, inboxA);
    const std::int64_t other = addMessage(accountG, inboxG);
    show({first, second, other});
    model->list().setSelection(MailboxSelection::mailbox(inboxA));
    model->list().setSelectedMessageIds({first, second});

    std::vector<PaletteItem> items = shown(PaletteMode::move);
    // The mailbox in view is no target.
    EXPECT_EQ(ids(items), (std::vector<QString>{move(archiveA), move(projectsA)}));
    EXPECT_EQ(items[0].title, "Archive");
    EXPECT_EQ(items[0].subtitle, "Alice");
    EXPECT_EQ(items[1].title, "Work/Projects");
    EXPECT_EQ(ids(shown(PaletteMode::move, QStringLiteral("work"))), std::vector<QString>{move(projectsA)});
    EXPECT_TRUE(shown(PaletteMode::move, QStringLiteral("zzz")).empty());

    // The entry moves the selection as it is when chosen.
    model->list().setSelectedMessageIds({second});
    items[1].run();
    model->context().mail()->waitForStoreWork();
    const std::vector<QueuedAction> queued = QueueStore(*store).queuedActions(std::nullopt);
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].messageId, second);
    EXPECT_EQ(queued[0].action.kind(), MailAction::Kind::move);

    // Nothing selected, or messages of two accounts: no targets.
    model->list().setSelectedMessageIds({});
    EXPECT_TRUE(shown(PaletteMode::move).empty());
    model->list().setSelectedMessageIds({first, other});
    EXPECT_TRUE(shown(PaletteMode::move, QStringLiteral("a")).empty());
}

}  // namespace
}  // namespace corvane::testing
