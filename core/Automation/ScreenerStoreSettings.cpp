// The screener's per-account switch and folder.
#include "Automation/ScreenerStore.h"

#include "Automation/AutomationSettings.h"
#include "Automation/ScreenerFolder.h"
#include "Automation/NewInboxMail.h"
#include "Automation/ScreenerError.h"
#include "Coding/StoredForms.h"
#include "Database/Connection.h"
#include "Storage/Records.h"

namespace corvane {

ScreenerStore::ScreenerStore(MailStore store)
    : store_(std::move(store))
{
}

Screener::Settings ScreenerStore::screenerSettings(std::int64_t accountId) const
{
    return store_.database()->reader().read([&](Connection& db) { return screenerSettings(db, accountId); });
}

Screener::Settings ScreenerStore::screenerSettings(Connection& db, std::int64_t accountId)
{
    // Only the exact stored text "true" switches the screener on; an absent setting or other text
    // reads as off. The folder is read whether or not the screener is on, so the choice outlives
    // switching it off.
    return Screener::Settings{
        .enabled = AutomationSettings::text(db, AutomationSettings::screenerEnabledKey(accountId)) == "true",
        .blockedFolderId = AutomationSettings::integer(db, AutomationSettings::screenerFolderKey(accountId)),
    };
}

void ScreenerStore::setScreener(std::int64_t accountId, bool enabled, TimePoint now) const
{
    store_.database()->countedWrite([&](Connection& db, MailboxCounters::Changes& counters) {
        AutomationSettings::write(db, AutomationSettings::screenerEnabledKey(accountId), enabled ? "true" : "false");
        // Switching off ends here, with the flag and the release in one transaction; the seeding
        // and the cursor below belong to switching on.
        if (!enabled) {
            releasePending(db, counters, accountId, std::nullopt);
            return;
        }
        // Everyone the account has mail from (in any folder) or has written to is allowed; a
        // decision taken earlier, pending or blocked, stays.
        const std::string nowText = StoredForms::formatDate(now);
        // Two usage rows can normalise to the same address; the conflict clause then keeps the
        // first and skips the second. Rows whose address normalises to nothing are left out.
        db.execute("INSERT INTO screener_sender (account_id, address, name, decision, first_seen, decided_at) "
                   "SELECT account_id, cv_sender_address(email), name, 'allowed', COALESCE(last_date, ?2), ?2 "
                   "FROM address_usage WHERE account_id = ?1 AND cv_sender_address(email) <> '' "
                   "ON CONFLICT (account_id, address) DO NOTHING",
            accountId, nowText);
        // Mail already stored when the screener is switched on lies at or below the cursor, and
        // candidates() takes only ids above the cursor it is given. With 500 as the newest id, 501
        // is the first that can be screened.
        AutomationSettings::writeInteger(
            db, AutomationSettings::screenerCursorKey(accountId), NewInboxMail::newestMessageId(db, accountId));
    });
}

void ScreenerStore::setScreenerFolder(std::int64_t accountId, std::int64_t mailboxId) const
{
    store_.database()->writer().write([&](Connection& db) {
        // Checked inside the write transaction, before the setting is stored, so a refused folder
        // leaves the earlier choice in place.
        validateScreenerFolder(db, accountId, mailboxId);
        AutomationSettings::writeInteger(db, AutomationSettings::screenerFolderKey(accountId), mailboxId);
    });
}

void ScreenerStore::validateScreenerFolder(Connection& db, std::int64_t accountId, std::int64_t mailboxId)
{
    const std::optional<Mailbox> mailbox = fetchByKey<Mailbox>(db, mailboxId);
    const std::optional<Account> account = fetchByKey<Account>(db, accountId);
    if (!account) {
        throw ScreenerError(ScreenerError::Case::invalidFolder);
    }
    // The mailbox is handed over even when the look-up found none, which leaves that case to the
    // refusal test; the account must exist because its kind is part of the test.
    if (const auto refusal = ScreenerFolder::refusal(mailbox, accountId, account->kind)) {
        throw ScreenerError(*refusal);
    }
}

}  // namespace corvane
