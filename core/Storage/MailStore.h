#pragma once

#include "CoreModel/Account.h"
#include "CoreModel/AccountProblem.h"
#include "CoreModel/Identity.h"
#include "CoreModel/Mailbox.h"
#include "CoreModel/Message.h"
#include "CoreModel/ServerConfig.h"
#include "CoreModel/SyncState.h"
#include "Storage/AccountTree.h"
#include "Storage/AppDatabase.h"
#include "Storage/BlobStore.h"
#include "Storage/SearchDocument.h"
// Sync ingestion of remote messages; offline queue
#include "CoreModel/PendingOperation.h"
#include "Providers/Gmail/AttachmentInfo.h"
#include "Storage/RemoteMessage.h"
#include "Sync/MailAction.h"
#include "Sync/QueuePayload.h"
#include "Sync/QueuedAction.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace corvane {

class Connection;

// The one value through which mail data is read and written. Copies share the database and the
// blob folder; the store keeps no cache and no lock, so any thread may use it at once.
//
// Transaction convention, binding every operation added here:
// - an instance operation opens its own transaction: database()->reader().read(...) when it only
//   reads, database()->writer().write(...) when it changes anything (committed on return, rolled
//   back entirely when it throws);
// - a static operation takes the caller's open Connection as its first argument and runs inside
//   the caller's transaction, never opening, committing or rolling back one itself.
// Database and blob store errors reach the caller unchanged.
//
// Each group of operations below is defined in its own MailStore*.cpp file.
class MailStore {
public:
    MailStore(std::shared_ptr<AppDatabase> database, BlobStore blobs);

    // The database in the user's data folder (migrated, backed up around migrating) with the
    // blob store in its "blobs" folder.
    static MailStore openDefault();

    const std::shared_ptr<AppDatabase>& database() const noexcept { return database_; }
    const BlobStore& blobs() const noexcept { return blobs_; }

    // Accounts and mailboxes (MailStore.cpp)
    Account save(Account account) const;
    Mailbox save(Mailbox mailbox) const;
    // Rows that hang on the account go through the schema's cascades; an unknown id is no error.
    void deleteAccount(std::int64_t id) const;

    // Sidebar (MailStoreSidebar.cpp)
    static std::vector<AccountTree> accountTrees(Connection& db);
    // The stored unread counters of the inbox-role mailboxes of active accounts.
    static std::int64_t unifiedUnreadCount(Connection& db);
    // Flagged messages of active accounts that are not waiting in the screener.
    static std::int64_t flaggedCount(Connection& db);

    // Local flag updates, counters, settings and bulk writers (MailStoreLocalUpdates.cpp)
    struct BatchItem {
        Message message;
        std::vector<std::int64_t> mailboxIds;
        std::optional<SearchDocument> document;
    };
    void setSeen(std::int64_t messageId, bool seen) const;
    void setFlagged(std::int64_t messageId, bool flagged) const;
    // Recomputes unread_count and total_count of each mailbox from its rows; unknown ids are skipped.
    static void recount(Connection& db, const std::set<std::int64_t>& mailboxIds);
    // The mailboxes the message is linked to, in no particular order.
    static std::vector<std::int64_t> mailboxIds(Connection& db, std::int64_t messageId);
    std::optional<std::string> setting(const std::string& key) const;
    void setSetting(const std::string& key, const std::string& json) const;
    void deleteMessage(std::int64_t id) const;
    // Saves the message and replaces its folder links with one per listed mailbox, each with the
    // UID the map gives for it (none when absent).
    Message save(Message message, const std::vector<std::int64_t>& mailboxIds,
                 const std::map<std::int64_t, std::int64_t>& uids) const;
    // Inserts every item's message with its links (and search entry), all or none; returns the
    // new ids in the items' order.
    std::vector<std::int64_t> insertBatch(const std::vector<BatchItem>& items) const;

    // Sync ingestion: accounts, cursors, problems and mailbox lists
    // (MailStoreAccountsIngestion.cpp, MailStoreMailboxList.cpp)
    // Ordered by sort_order, then id.
    std::vector<Account> allAccounts() const;
    std::optional<Account> account(std::int64_t id) const;
    // The address is compared without ASCII case, the kind exactly.
    std::optional<Account> account(AccountKind kind, const std::string& email) const;
    // One past the largest sort position, 0 without accounts: a new account comes last.
    std::int64_t nextAccountSortOrder() const;
    std::optional<ServerConfig> serverConfig(std::int64_t accountId) const;
    void saveServerConfig(const ServerConfig& config) const;
    // The default identity first, then by address (byte order).
    std::vector<Identity> identities(std::int64_t accountId) const;
    // Replaces the account's provider identities; manual ones stay, and a given identity whose
    // address the account already has (any case) is dropped.
    void replaceProviderIdentities(std::int64_t accountId, std::vector<Identity> identities) const;
    std::optional<SyncState> accountSyncState(std::int64_t accountId) const;
    // Writes the whole record; one without an id takes the id of the account's row when it has one.
    void saveAccountSyncState(SyncState state) const;
    std::optional<SyncState> mailboxSyncState(std::int64_t mailboxId) const;
    // The values keep their bits: a mod-sequence above INT64_MAX reads back negative from the
    // signed column and converts back to the same unsigned value. No mod-sequence clears it.
    void saveImapSyncState(std::int64_t accountId, std::int64_t mailboxId, std::uint32_t uidValidity,
                           std::uint32_t uidNext, std::optional<std::uint64_t> highestModSeq) const;
    // No delta link clears the stored one, so the folder's next sync starts a new delta query.
    void saveMailboxSyncState(std::int64_t accountId, std::int64_t mailboxId,
                              const std::optional<std::string>& deltaLink) const;
    // A problem sets the account's status to error; clearing it makes only an account in error
    // active again.
    void setProblem(std::optional<AccountProblem> problem, std::int64_t accountId) const;
    std::optional<AccountProblem> problem(std::int64_t accountId) const;
    static std::optional<AccountProblem> problem(Connection& db, std::int64_t accountId);
    // Makes the account's mailbox rows match the server's complete list and returns the id of
    // each listed remote id. Messages that only vanished mailboxes held are deleted unless a
    // queued action that has not failed names them.
    std::map<std::string, std::int64_t> syncMailboxes(std::int64_t accountId, const std::vector<Mailbox>& mailboxes,
                                                      bool nestByPath) const;
    std::map<std::string, std::int64_t> mailboxIdsByRemoteId(std::int64_t accountId) const;
    // The lowest id among the account's mailboxes with that role.
    std::optional<Mailbox> mailbox(std::int64_t accountId, MailboxRole role) const;

    // Sync ingestion: remote messages, bodies and flags
    // (MailStoreRemoteMessages.cpp, MailStoreRemoteDeletions.cpp, MailStoreRemoteFlags.cpp,
    // MailStoreBodies.cpp, MailStoreThreads.cpp)
    // The server's flags of one message, for updateFlags.
    struct RemoteFlags {
        bool seen = false;
        bool flagged = false;
        bool answered = false;
    };
    // Attachment bytes up to this size are stored with the body; larger ones are fetched on demand.
    static constexpr std::int64_t eagerAttachmentLimit = 25'000'000;
    // Upserts each message by remote id (server fields win, what only the local side knows
    // survives), threads, links and indexes it, re-applies the queued actions of the saved
    // messages and recounts the touched mailboxes and threads, all in one write. Returns the
    // saved ids in input order.
    std::vector<std::int64_t> applyRemoteMessages(std::int64_t accountId, std::vector<RemoteMessage> messages) const;
    // Deletes the account's messages with these remote ids, except those that a queued action
    // that has not failed still names; recounts their mailboxes and threads.
    void deleteRemoteMessages(std::int64_t accountId, const std::vector<std::string>& remoteIds) const;
    // Deletes, as deleteRemoteMessages does, those messages that are still linked to the mailbox,
    // checked in the same write; returns how many were (spared ones included).
    std::int64_t removeFromSingleFolder(std::int64_t accountId, const std::vector<std::string>& remoteIds,
                                        std::int64_t mailboxId) const;
    // Writes the server's flags (answered included, false too) where they differ, then re-applies
    // the queued actions of the changed messages and recounts.
    void updateFlags(std::int64_t accountId, const std::map<std::string, RemoteFlags>& flags) const;
    // Remote ids of the account's messages linked to the mailbox, in no defined order.
    std::vector<std::string> remoteIds(std::int64_t accountId, std::int64_t mailboxId) const;
    // Of those, the rows stored before their headers were fetched.
    std::vector<std::string> remoteIdsMissingHeaders(std::int64_t accountId, std::int64_t mailboxId) const;
    // Re-keys the message. Another message of the account that already carries the new remote
    // id is deleted, unless a queued action still names it: then nothing changes.
    void renameRemoteId(std::int64_t messageId, const std::string& remoteId) const;
    // Stores the body and eager attachment bytes as blobs first, then in one write sets the blob
    // keys, the attachment rows and the search entry. Nothing for a message that is gone.
    void saveBody(std::int64_t messageId, const std::string& text, const std::optional<std::string>& html,
                  const std::vector<GmailMapping::AttachmentInfo>& attachments) const;
    void setAnswered(std::int64_t messageId) const;
    std::optional<std::string> remoteThreadId(std::int64_t threadId) const;
    std::optional<Message> message(std::int64_t id) const;
    static std::optional<Message> message(Connection& db, std::int64_t id);
    // Sets each thread's counts and last date from its messages; deletes a thread left empty.
    static void recountThreads(Connection& db, const std::set<std::int64_t>& ids);
    // The search texts of a message; the snippet stands in for an absent body. No attachment names.
    static SearchDocument document(const Message& message, const std::optional<std::string>& body);

    // Offline queue: payload, local application and replay
    // (core/Sync/MailStoreQueuePayload.cpp, MailStoreLocalApplication.cpp, MailStoreQueueReplay.cpp)
    // The payload's compact JSON text; throws JsonCodingError for text that is not UTF-8.
    static std::string encode(const QueuePayload& payload);
    // Nothing for a row without an id or whose payload does not decode; never throws for it.
    static std::optional<QueuedAction> decode(const PendingOperation& row);
    // The decodable rows of the account (of every account without one) in execution order.
    static std::vector<QueuedAction> queuedActions(Connection& db, std::optional<std::int64_t> accountId);
    // Applies the action to the message's local rows, adjusting counters by increments with a
    // floor of 0; returns the mailboxes whose counters it changed. Nothing for a missing message.
    static std::set<std::int64_t> applyLocally(Connection& db, const MailAction& action, std::int64_t accountId,
                                               std::int64_t messageId);
    // Adds the changes to the counters of every listed mailbox in one statement, never below 0.
    static void adjust(Connection& db, const std::set<std::int64_t>& mailboxIds, std::int64_t unread,
                       std::int64_t total);
    // Where a move, archive or trash puts the message: nothing when it stays where it is (no
    // mailbox of the role, or not a placement), an empty inner value when it only leaves its
    // folders, otherwise the destination mailbox.
    static std::optional<std::optional<std::int64_t>> placementTarget(Connection& db, const MailAction& action,
                                                                      std::int64_t accountId, bool isGmail);
    // Applies again, in queue order, the account's actions that have not failed and name one of
    // the messages; returns the mailboxes they touched without recounting them.
    static std::set<std::int64_t> reapplyQueuedActions(Connection& db, std::int64_t accountId,
                                                       const std::set<std::int64_t>& messageIds);
    // The messages named by the account's actions that have not failed.
    static std::set<std::int64_t> messagesWithQueuedActions(Connection& db, std::int64_t accountId);

private:
    std::shared_ptr<AppDatabase> database_;
    BlobStore blobs_;
};

}  // namespace corvane
