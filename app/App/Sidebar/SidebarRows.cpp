/*
 * Turns the values of a SidebarInput into a tree of SidebarItem rows, and account and queue state
 * into header marks and a footer text. build() walks the input in display order and appends
 * finished sections; the helpers fill single rows, and folderRow() recurses to mirror the mailbox
 * tree. marks() feeds the account headers inside build(), while footer() stands apart and takes
 * its queue and sync values directly. Nothing is kept between calls, so a change in the input
 * shows only after another build().
 */
#include "App/Sidebar/SidebarRows.h"

#include "App/Accounts/ReconnectControl.h"
#include "App/LocaleNumber.h"
#include "App/MailboxName.h"
#include "App/MailboxNode.h"
#include "CoreModel/AccountStatus.h"
#include "CoreModel/MailboxRole.h"

#include <QLocale>

#include <algorithm>

namespace corvane::SidebarRows {

namespace {

using Kind = SidebarItem::Kind;

SidebarItem section(QString key, QString title)
{
    // Designated fields must stay in the order SidebarItem declares them, since C++20 rejects any
    // other; the same goes for the other row initialisers below.
    return SidebarItem{.kind = Kind::section, .key = std::move(key), .title = std::move(title)};
}

SidebarItem smart(QString key, QString title, QString symbol, std::int64_t badge, MailboxSelection selection)
{
    return SidebarItem{.kind = Kind::smartMailbox,
        .key = std::move(key),
        .title = std::move(title),
        .symbol = std::move(symbol),
        .badge = badge,
        .selection = std::move(selection)};
}

// Builds the row of one mailbox and, depth first, the rows of the mailboxes below it. `inboxLabel`
// names the row after its account, for the inboxes section, where a mailbox title would not tell
// the accounts apart.
SidebarItem folderRow(const MailboxNode& node, const Account& account, bool inboxLabel, const SidebarInput& input)
{
    const Mailbox& mailbox = node.mailbox;
    // The key starts with "mailbox:", whereas a favourite's starts with "favorite:", so mailbox 7
    // has the keys "mailbox:7" and "favorite:7" and the two rows stay distinct. A mailbox without
    // an id is not draggable, and canManage is then not asked.
    SidebarItem row{.kind = Kind::folder,
        .key = QStringLiteral("mailbox:%1").arg(node.id()),
        .badge = mailbox.unreadCount,
        .selection = MailboxSelection::mailbox(node.id()),
        .mailbox = mailbox,
        .accountId = mailbox.accountId,
        .draggable = mailbox.id && input.canManage(mailbox)};
    if (inboxLabel) {
        row.title = accountName(account);
        row.symbol = QStringLiteral("tray");
        row.tint = account.color;
        row.accessibleName = qtTrId("sidebar.accountInbox ").arg(row.title);
    } else {
        row.title = MailboxName::title(mailbox);
        row.symbol = MailboxName::symbol(mailbox.role);
    }
    // Children get `false` even below an inbox labelled with its account: the inbox reads as the
    // account name, but its subfolders keep their own titles and symbols.
    for (const MailboxNode& child : node.children) {
        row.children.push_back(folderRow(child, account, false, input));
    }
    return row;
}

// Gives no status both when there is no status map at all and when the map has no entry for the
// account; marks() treats the two alike.
std::optional<MailService::SyncStatus> statusOf(const SidebarInput& input, std::int64_t accountId)
{
    if (!input.syncStatus) {
        return std::nullopt;
    }
    const auto found = input.syncStatus->find(accountId);
    // The explicit std::optional gives the two branches a common type; nullopt and a bare
    // SyncStatus have none.
    return found == input.syncStatus->end() ? std::nullopt : std::optional(found->second);
}

}  // namespace

QString accountName(const Account& account)
{
    return QString::fromStdString(account.displayName.empty() ? account.email : account.displayName);
}

std::vector<AccountMark> marks(const Account& account, std::optional<MailService::SyncStatus> status)
{
    // An empty `status` compares unequal to `failed`, so an account without a known status gets no
    // sync mark. Example: a paused account whose sync failed gets two marks, the cloud and then
    // the pause; an account in error gets one, whatever its sync status.
    std::vector<AccountMark> marks;
    if (account.status == AccountStatus::error) {
        marks.push_back(
            {QStringLiteral("exclamationmark.triangle.fill"), qtTrId("settings.accounts.status.reauth"), true});
    } else if (status == MailService::SyncStatus::failed) {
        marks.push_back({QStringLiteral("exclamationmark.icloud"), qtTrId("sidebar.syncFailed"), false});
    }
    if (account.status == AccountStatus::paused) {
        marks.push_back({QStringLiteral("pause.circle"), qtTrId("sidebar.accountPaused"), false});
    }
    return marks;
}

FooterStatus footer(
    const QueueSummary& queue, const std::optional<std::map<std::int64_t, MailService::SyncStatus>>& syncStatus)
{
    const QLocale locale;
    // Without a status map this is false for every status, so the offline and syncing rules drop
    // out and only the queue's counts decide.
    const auto any = [&](MailService::SyncStatus wanted) {
        return syncStatus && std::any_of(syncStatus->begin(), syncStatus->end(), [&](const auto& entry) {
            return entry.second == wanted;
        });
    };
    // The order of the tests is the priority. With 2 failed sends, 3 waiting and an account
    // offline, the footer tells of the 2 failed sends only.
    if (queue.failedSends >= 1) {
        return {FooterStatus::Kind::failedSends,
            qtTrId("sidebar.queue.failedSends ", pluralCount(queue.failedSends)).arg(locale.toString(qlonglong(queue.failedSends)))};
    }
    // One offline account is enough, even while others sync. Messages that wait are then counted
    // in the offline text, because the waiting rule further down is not reached.
    if (any(MailService::SyncStatus::offline)) {
        return {FooterStatus::Kind::offline,
            queue.waiting >= 1 ? qtTrId("sidebar.offline.waiting ").arg(locale.toString(qlonglong(queue.waiting)))
                               : qtTrId("sidebar.offline")};
    }
    if (any(MailService::SyncStatus::syncing)) {
        return {FooterStatus::Kind::syncing, qtTrId("sidebar.syncing")};
    }
    // Reached only when no account is offline or syncing, so a queue that waits during a sync
    // shows as syncing, without its count.
    if (queue.waiting >= 1) {
        return {FooterStatus::Kind::waiting,
            qtTrId("sidebar.queue.waiting ", pluralCount(queue.waiting)).arg(locale.toString(qlonglong(queue.waiting)))};
    }
    // Kind::none with an empty text: nothing to report.
    return {};
}

// Appends sections in the order they are shown. The inboxes section is added whatever the input
// holds; favourites, account sections and the placeholder depend on it.
std::vector<SidebarItem> build(const SidebarInput& input)
{
    std::vector<SidebarItem> sections;

    if (!input.favorites.empty()) {
        SidebarItem favorites = section(QStringLiteral("favorites"), qtTrId("sidebar.favorites"));
        for (const Mailbox& mailbox : input.favorites) {
            // A mailbox without an id falls back to 0, in the key as well as in the selection.
            const std::int64_t id = mailbox.id.value_or(0);
            // Looks up the favourite's account for its colour and subtitle. A favourite whose
            // account is not among the trees keeps its row, with an empty tint and no subtitle.
            const auto tree = std::find_if(input.accountTrees.begin(), input.accountTrees.end(),
                [&](const AccountTree& candidate) { return candidate.account.id == mailbox.accountId; });
            SidebarItem row{.kind = Kind::favorite,
                .key = QStringLiteral("favorite:%1").arg(id),
                .title = MailboxName::title(mailbox),
                .symbol = MailboxName::symbol(mailbox.role),
                // Without its account the icon takes the default accent, as an unknown colour does.
                .tint = tree == input.accountTrees.end() ? std::string() : tree->account.color,
                .badge = mailbox.unreadCount,
                .selection = MailboxSelection::favorite(id),
                .mailbox = mailbox,
                .accountId = mailbox.accountId};
            if (tree != input.accountTrees.end()) {
                row.subtitle = accountName(tree->account);
            }
            favorites.children.push_back(std::move(row));
        }
        sections.push_back(std::move(favorites));
    }

    SidebarItem inboxes = section(QStringLiteral("inboxes"), qtTrId("sidebar.inboxes"));
    inboxes.children.push_back(smart(QStringLiteral("unifiedInbox"), qtTrId("sidebar.unifiedInbox"),
        QStringLiteral("tray.2"), input.unifiedUnreadCount, MailboxSelection::unifiedInbox()));
    // One row per account, in tree order; an account for which no inbox is found is passed over
    // here but still gets its own section below.
    for (const AccountTree& tree : input.accountTrees) {
        if (const std::optional<MailboxNode> inbox = MailboxNode::inbox(tree)) {
            inboxes.children.push_back(folderRow(*inbox, tree.account, true, input));
        }
    }
    // Use of the screener decides, not the count: when in use the row stays with 0 pending, and
    // when not in use a pending count shows nowhere.
    if (input.screenerInUse) {
        inboxes.children.push_back(smart(QStringLiteral("screener"), qtTrId("sidebar.screener"),
            QStringLiteral("person.crop.circle.badge.questionmark"), input.screenerPendingCount,
            MailboxSelection::screener()));
    }
    inboxes.children.push_back(smart(QStringLiteral("snoozed"), qtTrId("sidebar.snoozed"), QStringLiteral("clock"),
        input.snoozedCount, MailboxSelection::snoozed()));
    inboxes.children.push_back(smart(QStringLiteral("scheduled"), qtTrId("sidebar.scheduled"),
        QStringLiteral("clock.arrow.circlepath"), input.scheduledCount, MailboxSelection::scheduled()));
    // Attachments, drafts and sent pass a fixed badge of 0; the other smart rows take theirs from
    // a count in the input.
    inboxes.children.push_back(smart(QStringLiteral("attachments"), qtTrId("sidebar.attachments"),
        QStringLiteral("paperclip"), 0, MailboxSelection::attachments()));
    inboxes.children.push_back(smart(QStringLiteral("flagged"), qtTrId("sidebar.flagged"), QStringLiteral("flag"),
        input.flaggedCount, MailboxSelection::flagged()));
    inboxes.children.push_back(smart(QStringLiteral("allDrafts"), qtTrId("sidebar.allDrafts"), QStringLiteral("doc"), 0,
        MailboxSelection::allDrafts()));
    inboxes.children.push_back(smart(QStringLiteral("allSent"), qtTrId("sidebar.allSent"), QStringLiteral("paperplane"),
        0, MailboxSelection::allSent()));
    sections.push_back(std::move(inboxes));

    for (const AccountTree& tree : input.accountTrees) {
        const std::int64_t accountId = tree.id();
        // Creating folders needs a status map to be present, though it may be empty or lack this
        // account, and managesFolders() to agree for the account.
        SidebarItem header{.kind = Kind::accountHeader,
            .key = QStringLiteral("account:%1").arg(accountId),
            .title = accountName(tree.account),
            .tint = tree.account.color,
            .accountId = accountId,
            .marks = marks(tree.account, statusOf(input, accountId)),
            .canCreateFolder = input.syncStatus.has_value() && input.managesFolders(accountId)};
        // Added before the folders so that the banner stands directly under the header. Its key is
        // the same in every account with a problem; `accountId` tells the banners apart.
        if (const auto problem = input.problems.find(accountId); problem != input.problems.end()) {
            header.children.push_back(SidebarItem{.kind = Kind::reauthBanner,
                .key = QStringLiteral("problem"),
                .title = reauthBannerMessage(tree.account, problem->second),
                .symbol = QStringLiteral("exclamationmark.triangle.fill"),
                .accountId = accountId,
                .account = tree.account,
                .problem = problem->second});
        }
        // Only the roots are walked here; folderRow() brings in everything nested below them.
        for (const MailboxNode& root : MailboxNode::roots(tree)) {
            header.children.push_back(folderRow(root, tree.account, false, input));
        }
        sections.push_back(std::move(header));
    }

    // Follows the inboxes section, so without accounts the smart mailboxes still show above the
    // placeholder. The section's title is empty on purpose of layout: the text sits in its child
    // row.
    if (input.accountTrees.empty()) {
        SidebarItem placeholder = section(QStringLiteral("noAccounts"), QString());
        placeholder.children.push_back(SidebarItem{
            .kind = Kind::placeholder, .key = QStringLiteral("placeholder"), .title = qtTrId("sidebar.noAccounts")});
        sections.push_back(std::move(placeholder));
    }
    return sections;
}

}  // namespace corvane::SidebarRows
