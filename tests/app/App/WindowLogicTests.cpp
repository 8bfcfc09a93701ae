// The main window's logic that draws nothing: the folder forest, drag texts and the sidebar rows.
#include "App/DragPayload.h"
#include "App/MailboxNode.h"
#include "App/Sidebar/SidebarRows.h"
#include "App/Translations.h"
#include "CoreModel/AccountStatus.h"
#include "CoreModel/MailboxRole.h"
#include "QtEventLoop.h"

#include <QCoreApplication>
#include <QLocale>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane {
namespace {

// The parent is only an id and need not belong to any mailbox in the list, which lets tests build
// orphans and cycles.
Mailbox folder(std::int64_t id, std::string name, std::optional<std::int64_t> parent = std::nullopt,
    MailboxRole role = MailboxRole::custom)
{
    Mailbox mailbox(id, 1, "r" + std::to_string(id), name, name, role);
    mailbox.parentId = parent;
    return mailbox;
}

// Takes one level only, in the order given; children are not visited, so nested folders need a
// call of their own.
std::vector<std::string> names(const std::vector<MailboxNode>& nodes)
{
    std::vector<std::string> result;
    for (const MailboxNode& node : nodes) {
        result.push_back(node.mailbox.name);
    }
    return result;
}

TEST(MailboxNodeTest, SiblingsSortSystemFirstThenByNameWithNumbersByValue)
{
    // Zeta and Alpha lead because they have system roles, and Zeta's place before Alpha shows that
    // names do not order those two. Among the custom folders, 2 comes before 10 by value;
    // comparing character by character would put "Folder 10" first.
    const auto roots = MailboxNode::forest({folder(1, "Folder 10"), folder(2, "folder 2"), folder(3, "Archive 2024"),
        folder(4, "Zeta", std::nullopt, MailboxRole::trash), folder(5, "Alpha", std::nullopt, MailboxRole::sent)});
    EXPECT_EQ(names(roots), (std::vector<std::string>{"Zeta", "Alpha", "Archive 2024", "folder 2", "Folder 10"}));
}

TEST(MailboxNodeTest, DepthIsLimitedToThirtyTwoLevelsAndCyclesAreDropped)
{
    // Holds 33 nested levels, one more than the forest keeps, so that the cut itself is tested.
    std::vector<Mailbox> chain;
    for (int id = 1; id <= 33; ++id) {
        chain.push_back(folder(id, "level " + std::to_string(id), id == 1 ? std::nullopt : std::optional(id - 1)));
    }
    // A mailbox that is its own parent, a pair that are each other's parent, and a child of the pair.
    chain.push_back(folder(40, "self", 40));
    // Neither 41 nor 42 can be reached from a root, and 43 hangs below them without being part of
    // the cycle.
    chain.push_back(folder(41, "a", 42));
    chain.push_back(folder(42, "b", 41));
    chain.push_back(folder(43, "child of a", 41));
    // A parent that is not in the list makes a root.
    chain.push_back(folder(50, "orphan", 999));

    const auto roots = MailboxNode::forest(chain);
    // Mailboxes 40 to 43 are gone altogether, the child 43 included; none of them is promoted to a
    // root.
    EXPECT_EQ(names(roots), (std::vector<std::string>{"level 1", "orphan"}));
    int levels = 0;
    // Points into roots and moves down one level per pass, so roots must stay alive and unchanged
    // during the walk.
    const MailboxNode* node = &roots.front();
    while (true) {
        ++levels;
        if (node->children.empty()) {
            break;
        }
        // Exactly one child per level shows that nothing from the cycles was attached to the
        // chain, and makes front the only way down.
        ASSERT_EQ(node->children.size(), 1u);
        node = &node->children.front();
    }
    // Level 33 is cut off, not moved up beside level 32.
    EXPECT_EQ(levels, 32);
    EXPECT_EQ(node->mailbox.name, "level 32");
}

TEST(MailboxNodeTest, InboxAndRootsOfAnAccountWithTwoInboxes)
{
    // Two mailboxes have the inbox role, and only the first has a child.
    AccountTree tree{.account = Account{.id = 1},
        .mailboxes = {folder(1, "INBOX", std::nullopt, MailboxRole::inbox),
            folder(2, "Other inbox", std::nullopt, MailboxRole::inbox), folder(3, "Sub", 1), folder(4, "Projects")}};
    // The first inbox in the list is chosen and keeps its subtree. The second is not among the
    // roots either, and Sub stays out of them because it belongs under the inbox.
    const auto inbox = MailboxNode::inbox(tree);
    ASSERT_TRUE(inbox);
    EXPECT_EQ(inbox->id(), 1);
    EXPECT_EQ(names(inbox->children), (std::vector<std::string>{"Sub"}));
    EXPECT_EQ(names(MailboxNode::roots(tree)), (std::vector<std::string>{"Projects"}));
    EXPECT_FALSE(MailboxNode::inbox(AccountTree{}));
    EXPECT_EQ(MailboxNode{}.id(), 0);
}

TEST(DragPayloadTest, TextsAreParsedStrictly)
{
    EXPECT_EQ(DragPayload::messages({5, 42}), QStringLiteral("corvane-messages:5,42"));
    // An empty list still gives the prefix, which reads back below as an empty list and not as a
    // foreign text.
    EXPECT_EQ(DragPayload::messages({}), QStringLiteral("corvane-messages:"));
    EXPECT_EQ(DragPayload::folder(7), QStringLiteral("corvane-folder:7"));

    // Entries that are no number are dropped one by one: the empty one and x go, while 12 and -3
    // stay. A bad entry does not reject the whole text.
    EXPECT_EQ(
        DragPayload::messageIds(QStringLiteral("corvane-messages:12,,x,-3")), (std::vector<std::int64_t>{12, -3}));
    EXPECT_EQ(DragPayload::messageIds(QStringLiteral("corvane-messages:")), std::vector<std::int64_t>{});
    // The prefix is matched with its case, and a text without it gives nullopt, which differs from
    // an empty list.
    EXPECT_EQ(DragPayload::messageIds(QStringLiteral("Corvane-messages:1")), std::nullopt);
    struct Case {
        const char* text;
        std::optional<std::int64_t> id;
    };
    // Both ends of the 64-bit range parse, and one past the upper end gives nullopt instead of
    // wrapping. One leading sign is accepted; spaces, trailing characters and hex are not.
    const Case cases[] = {
        {"7", 7}, {"+7", 7}, {"-7", -7}, {"9223372036854775807", INT64_MAX}, {"-9223372036854775808", INT64_MIN},
        {"9223372036854775808", std::nullopt}, {"99999999999999999999999", std::nullopt}, {"", std::nullopt},
        {"+", std::nullopt}, {"7x", std::nullopt}, {" 7", std::nullopt}, {"7 ", std::nullopt}, {"0x7", std::nullopt},
        {"+-7", std::nullopt}, {"٧", std::nullopt},  // an Arabic-Indic seven is no ASCII digit
    };
    for (const Case& testCase : cases) {
        EXPECT_EQ(DragPayload::parseId(testCase.text), testCase.id) << testCase.text;
        // The same table goes through the folder text, so a bad id there makes the whole result
        // nullopt, unlike in a message list.
        EXPECT_EQ(
            DragPayload::folderId(QStringLiteral("corvane-folder:") + QString::fromUtf8(testCase.text)), testCase.id)
            << testCase.text;
    }
}

class SidebarRowsTest : public ::testing::Test {
protected:
    // Runs once before the suite's first test. The application has to exist before its instance is
    // dereferenced to install the translations.
    static void SetUpTestSuite()
    {
        testing::ensureApplication();
        Translations::install(*QCoreApplication::instance(), QLocale(QLocale::English));
        // The default locale is fixed so that grouped numbers such as 1,234 in the footer do not
        // depend on the machine's settings.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
};

// Collects the keys of one level; section contents are checked by passing a section's children.
std::vector<QString> keys(const std::vector<SidebarItem>& rows)
{
    std::vector<QString> result;
    for (const SidebarItem& row : rows) {
        result.push_back(row.key);
    }
    return result;
}

TEST_F(SidebarRowsTest, NoAccountsShowsTheSmartMailboxesAndThePlaceholder)
{
    // No account trees are given, yet the smart mailboxes must still be built.
    SidebarInput input{.unifiedUnreadCount = 3, .snoozedCount = 0, .flaggedCount = 2};
    const auto sections = SidebarRows::build(input);
    EXPECT_EQ(keys(sections), (std::vector<QString>{"inboxes", "noAccounts"}));
    EXPECT_EQ(keys(sections[0].children),
        (std::vector<QString>{
            "unifiedInbox", "snoozed", "scheduled", "attachments", "flagged", "allDrafts", "allSent"}));
    EXPECT_EQ(sections[0].children[0].badge, 3);
    EXPECT_EQ(sections[0].children[1].badge, 0);
    EXPECT_EQ(sections[1].children.front().kind, SidebarItem::Kind::placeholder);

    // The screener row appears only when in use, and takes index 1, directly after the unified
    // inbox, so the rows from snoozed on move down by one.
    input.screenerInUse = true;
    EXPECT_EQ(SidebarRows::build(input)[0].children[1].key, QStringLiteral("screener"));
}

TEST_F(SidebarRowsTest, AccountsGiveInboxRowsFavouritesHeadersAndBanners)
{
    Mailbox inbox = folder(1, "INBOX", std::nullopt, MailboxRole::inbox);
    Mailbox work = folder(2, "Work");
    work.isFavorite = true;
    work.unreadCount = 4;
    // Only the e-mail address is given, no display name, and the rows below use the address as
    // their text.
    const Account account{.id = 1, .email = "ann@example.org", .color = "Teal", .status = AccountStatus::error};
    SidebarInput input{.favorites = {work},
        .accountTrees = {AccountTree{account, {inbox, work, folder(3, "Sub", 2)}}},
        .problems = {{1, AccountProblem::passwordRejected}}};
    // Decides what may be dragged: the inbox role is refused and the custom folder Work is
    // accepted, which the two draggable checks below rely on.
    input.canManage = [](const Mailbox& mailbox) { return mailbox.role == MailboxRole::custom; };
    const auto sections = SidebarRows::build(input);
    EXPECT_EQ(keys(sections), (std::vector<QString>{"favorites", "inboxes", "account:1"}));
    EXPECT_EQ(sections[0].children[0].selection, MailboxSelection::favorite(2));
    EXPECT_EQ(sections[0].children[0].subtitle, QStringLiteral("ann@example.org"));
    // Index 0 is left to the unified inbox, so the account's own inbox comes at index 1.
    const SidebarItem& inboxRow = sections[1].children[1];
    EXPECT_EQ(inboxRow.title, QStringLiteral("ann@example.org"));
    EXPECT_EQ(inboxRow.accessibleName, QStringLiteral("Inbox of ann@example.org"));
    EXPECT_FALSE(inboxRow.draggable);
    const SidebarItem& header = sections[2];
    // The banner precedes the folders. The inbox is missing here because it already has its row in
    // the inboxes section, and Sub is nested under Work.
    EXPECT_EQ(keys(header.children), (std::vector<QString>{"problem", "mailbox:2"}));
    const SidebarItem& banner = header.children[0];
    EXPECT_EQ(banner.kind, SidebarItem::Kind::reauthBanner);
    EXPECT_EQ(banner.title, QStringLiteral("The server refused the password for ann@example.org."));
    EXPECT_EQ(banner.account, account);
    EXPECT_EQ(banner.problem, AccountProblem::passwordRejected);
    // The banner carries the account and its problem but no mailbox to select.
    EXPECT_EQ(banner.selection, std::nullopt);
    EXPECT_TRUE(header.children[1].draggable);
    EXPECT_EQ(header.children[1].children.front().key, QStringLiteral("mailbox:3"));
    // No mail service: no header menu.
    EXPECT_FALSE(header.canCreateFolder);
}

TEST_F(SidebarRowsTest, AccountMarks)
{
    using Status = MailService::SyncStatus;
    // A sync value of nullopt stands for an account with no sync status, which is not the same as
    // idle.
    struct Case {
        AccountStatus account;
        std::optional<Status> sync;
        std::vector<QString> symbols;
    };
    // An account error hides the failed sync, leaving one mark, while a paused account shows both,
    // the sync mark first. Being offline or syncing adds no mark.
    const Case cases[] = {
        {AccountStatus::error, Status::failed, {"exclamationmark.triangle.fill"}},
        {AccountStatus::paused, Status::failed, {"exclamationmark.icloud", "pause.circle"}},
        {AccountStatus::paused, Status::idle, {"pause.circle"}},
        {AccountStatus::active, Status::syncing, {}},
        {AccountStatus::active, Status::offline, {}},
        {AccountStatus::active, std::nullopt, {}},
        {AccountStatus::active, Status::failed, {"exclamationmark.icloud"}},
    };
    for (const Case& testCase : cases) {
        std::vector<QString> symbols;
        for (const AccountMark& mark : SidebarRows::marks(Account{.status = testCase.account}, testCase.sync)) {
            symbols.push_back(mark.symbol);
        }
        EXPECT_EQ(symbols, testCase.symbols);
    }
}

TEST_F(SidebarRowsTest, FooterTakesTheFirstMatchingRuleWithLocaleCounts)
{
    using Status = MailService::SyncStatus;
    using Kind = SidebarRows::FooterStatus::Kind;
    using Statuses = std::optional<std::map<std::int64_t, Status>>;
    struct Case {
        QueueSummary queue;
        Statuses statuses;
        Kind kind;
        QString text;
    };
    // The rows follow the precedence: failed sends, offline, syncing, waiting, none. In the first
    // row 1,234 failed sends win over an offline account; in the second one offline account
    // outweighs another that is syncing. Offline names the waiting count only when it is above
    // zero, and a count of 1 takes the singular text.
    const Case cases[] = {
        {{.waiting = 0, .failedSends = 1234}, Statuses({{1, Status::offline}}), Kind::failedSends, "1,234 not sent"},
        {{.waiting = 3}, Statuses({{1, Status::syncing}, {2, Status::offline}}), Kind::offline, "Offline, 3 waiting"},
        {{.waiting = 0}, Statuses({{1, Status::offline}}), Kind::offline, "Offline"},
        {{.waiting = 2}, Statuses({{1, Status::syncing}}), Kind::syncing, "Syncing…"},
        {{.waiting = 2}, std::nullopt, Kind::waiting, "2 changes waiting"},
        {{.waiting = 1}, std::nullopt, Kind::waiting, "1 change waiting"},
        {{}, Statuses({{1, Status::idle}}), Kind::none, ""},
    };
    for (const Case& testCase : cases) {
        const auto status = SidebarRows::footer(testCase.queue, testCase.statuses);
        EXPECT_EQ(status.kind, testCase.kind);
        EXPECT_EQ(status.text, testCase.text);
    }
}

}  // namespace
}  // namespace corvane
