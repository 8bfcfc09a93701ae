/*
 * Passes the compose session's calls on to the stores that do the work, each built for the one
 * call from the shared mail store, so no state is kept here between calls. Errors from those
 * stores reach the caller as exceptions, except for a send, where they go to the answer callback.
 */
#include "Compose/StoredCompose.h"

#include "Compose/DraftStore.h"
#include "Compose/SendStore.h"
#include "Compose/SignatureStore.h"
#include "Database/Connection.h"
#include "Senders/SenderPolicyStore.h"
#include "Storage/AppDatabase.h"
#include "Storage/MessageStore.h"
#include "Storage/SidebarStore.h"

namespace corvane {

StoredCompose::StoredCompose(MailStore store)
    : store_(std::move(store))
{
}

std::optional<Draft> StoredCompose::draft(std::int64_t id)
{
    return DraftStore(store_).draft(id);
}

std::vector<Account> StoredCompose::accounts()
{
    const auto trees = store_.database()->reader().read([](Connection& db) { return SidebarStore::accountTrees(db); });
    std::vector<Account> result;
    // Keeps the order of the sidebar's trees and takes just the account from each.
    for (const auto& tree : trees) {
        result.push_back(tree.account);
    }
    return result;
}

std::vector<Identity> StoredCompose::allIdentities()
{
    return SenderPolicyStore(store_).allIdentities();
}

std::optional<Message> StoredCompose::message(std::int64_t id)
{
    return MessageStore(store_).message(id);
}

std::string StoredCompose::signature(std::int64_t accountId)
{
    return SignatureStore(store_).signature(accountId);
}

Draft StoredCompose::updateDraft(Draft draft, bool upload)
{
    return DraftStore(store_).updateDraft(std::move(draft), upload);
}

void StoredCompose::discardDraft(std::int64_t id)
{
    DraftStore(store_).discardDraft(id);
}

void StoredCompose::sendDraft(std::int64_t id, double delay,
    std::optional<std::chrono::system_clock::time_point> scheduledAt, std::optional<double> followUpAfter,
    std::chrono::system_clock::time_point now, SendAnswer answer)
{
    std::int64_t opId = 0;
    try {
        opId = SendStore(store_).sendDraft(id, delay, scheduledAt, followUpAfter, now);
    } catch (...) {
        answer(0, std::current_exception());
        return;
    }
    // Called outside the try block: an exception thrown by the callback itself would otherwise be
    // caught above and answered a second time.
    answer(opId, nullptr);
}

}  // namespace corvane
