#include "Storage/SidebarStore.h"

#include "Database/Connection.h"
#include "Storage/Records.h"

#include <unordered_map>

namespace corvane {

std::vector<AccountTree> SidebarStore::accountTrees(Connection& db)
{
    const auto accounts = fetchAll<Account>(db, "SELECT * FROM account ORDER BY sort_order, id");
    // The sidebar's role order differs from MailboxRole's declaration order.
    auto mailboxes = fetchAll<Mailbox>(db, R"sql(
        SELECT * FROM mailbox
        ORDER BY account_id,
                 CASE role
                     WHEN 'inbox' THEN 0
                     WHEN 'drafts' THEN 1
                     WHEN 'sent' THEN 2
                     WHEN 'archive' THEN 3
                     WHEN 'spam' THEN 4
                     WHEN 'trash' THEN 5
                     ELSE 6
                 END,
                 sort_order,
                 path COLLATE NOCASE
    )sql");

    std::unordered_map<std::int64_t, std::vector<Mailbox>> byAccount;
    for (Mailbox& mailbox : mailboxes) {
        byAccount[mailbox.accountId].push_back(std::move(mailbox));
    }

    std::vector<AccountTree> trees;
    trees.reserve(accounts.size());
    for (const Account& account : accounts) {
        AccountTree tree{.account = account, .mailboxes = {}};
        if (account.id) {
            if (auto found = byAccount.find(*account.id); found != byAccount.end()) {
                tree.mailboxes = std::move(found->second);
            }
        }
        trees.push_back(std::move(tree));
    }
    return trees;
}

std::int64_t SidebarStore::unifiedUnreadCount(Connection& db)
{
    Statement statement = db.prepare(R"sql(
        SELECT COALESCE(SUM(mb.unread_count), 0)
        FROM mailbox mb
        JOIN account a ON a.id = mb.account_id
        WHERE mb.role = 'inbox' AND a.status = 'active'
    )sql");
    return statement.step() ? statement.optionalInt64(0).value_or(0) : 0;
}

std::int64_t SidebarStore::flaggedCount(Connection& db)
{
    // A message linked to several mailboxes is still one row here, so it counts once. Testing
    // each flagged message's account and screener state would read thousands of scattered rows;
    // instead the flagged ids come from the index alone, and the few that do not count (those of
    // accounts that are not active, those held in the screener) are found through their own
    // indexes and taken off.
    Statement statement = db.prepare(R"sql(
        WITH flagged(id) AS (SELECT id FROM message INDEXED BY message_flagged WHERE is_flagged = 1)
        SELECT (SELECT COUNT(*) FROM flagged)
             - (SELECT COUNT(*)
                FROM account a
                CROSS JOIN message m INDEXED BY message_account_date ON m.account_id = a.id
                WHERE a.status <> 'active'
                  AND m.id IN flagged)
             - (SELECT COUNT(*)
                FROM message m INDEXED BY message_screener
                JOIN account a ON a.id = m.account_id
                WHERE m.screener_state = 'pending'
                  AND a.status = 'active'
                  AND m.id IN flagged)
    )sql");
    return statement.step() ? statement.optionalInt64(0).value_or(0) : 0;
}

std::int64_t SidebarStore::snoozedCount(Connection& db)
{
    Statement statement
        = db.prepare("SELECT COUNT(*) FROM message INDEXED BY message_snoozed WHERE snoozed_until IS NOT NULL");
    return statement.step() ? statement.optionalInt64(0).value_or(0) : 0;
}

}  // namespace corvane
