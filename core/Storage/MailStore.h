#pragma once

#include "Compose/Draft.h"
#include "CoreModel/Account.h"
#include "CoreModel/AccountProblem.h"
#include "CoreModel/Attachment.h"
#include "CoreModel/Identity.h"
#include "CoreModel/Mailbox.h"
#include "CoreModel/Message.h"
#include "CoreModel/PendingOperation.h"
#include "CoreModel/ServerConfig.h"
#include "CoreModel/SyncState.h"
#include "Platform/Clock.h"
#include "Storage/AccountTree.h"
#include "Storage/AppDatabase.h"
#include "Storage/AttachmentInfo.h"
#include "Storage/AttachmentItem.h"
#include "Storage/AttachmentQuery.h"
#include "Storage/AttachmentSender.h"
#include "Storage/BlobStore.h"
#include "Storage/DatabaseValue.h"
#include "Storage/MailboxSelection.h"
#include "Storage/MessageSummary.h"
#include "Storage/RemoteMessage.h"
#include "Storage/SearchDocument.h"
#include "Storage/SearchQuery.h"
#include "Storage/Statement.h"
#include "Sync/MailAction.h"
#include "Sync/QueuePayload.h"
#include "Sync/QueuedAction.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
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
    // The clock stamps what the store records about its own writes (index and sync times,
    // allowances); without one the system clock serves.
    MailStore(std::shared_ptr<AppDatabase> database, BlobStore blobs, std::shared_ptr<const Clock> clock = nullptr);

    // The database in the user's data folder (migrated, backed up around migrating) with the
    // blob store in its "blobs" folder.
    static MailStore openDefault();

    const std::shared_ptr<AppDatabase>& database() const noexcept { return database_; }
    const BlobStore& blobs() const noexcept { return blobs_; }
    const Clock& clock() const noexcept { return *clock_; }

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
    void saveMailboxSyncState(
        std::int64_t accountId, std::int64_t mailboxId, const std::optional<std::string>& deltaLink) const;
    // A problem sets the account's status to error; clearing it makes only an account in error
    // active again.
    void setProblem(std::optional<AccountProblem> problem, std::int64_t accountId) const;
    std::optional<AccountProblem> problem(std::int64_t accountId) const;
    static std::optional<AccountProblem> problem(Connection& db, std::int64_t accountId);
    // Makes the account's mailbox rows match the server's complete list and returns the id of
    // each listed remote id. Messages that only vanished mailboxes held are deleted unless a
    // queued action that has not failed names them.
    std::map<std::string, std::int64_t> syncMailboxes(
        std::int64_t accountId, const std::vector<Mailbox>& mailboxes, bool nestByPath) const;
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
    std::int64_t removeFromSingleFolder(
        std::int64_t accountId, const std::vector<std::string>& remoteIds, std::int64_t mailboxId) const;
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
    static std::set<std::int64_t> applyLocally(
        Connection& db, const MailAction& action, std::int64_t accountId, std::int64_t messageId);
    // Adds the changes to the counters of every listed mailbox in one statement, never below 0.
    static void adjust(
        Connection& db, const std::set<std::int64_t>& mailboxIds, std::int64_t unread, std::int64_t total);
    // Where a move, archive or trash puts the message: nothing when it stays where it is (no
    // mailbox of the role, or not a placement), an empty inner value when it only leaves its
    // folders, otherwise the destination mailbox.
    static std::optional<std::optional<std::int64_t>> placementTarget(
        Connection& db, const MailAction& action, std::int64_t accountId, bool isGmail);
    // Applies again, in queue order, the account's actions that have not failed and name one of
    // the messages; returns the mailboxes they touched without recounting them.
    static std::set<std::int64_t> reapplyQueuedActions(
        Connection& db, std::int64_t accountId, const std::set<std::int64_t>& messageIds);
    // The messages named by the account's actions that have not failed.
    static std::set<std::int64_t> messagesWithQueuedActions(Connection& db, std::int64_t accountId);

    // Offline queue: enqueue and bookkeeping
    // (core/Sync/MailStoreEnqueue.cpp, MailStoreQueueBookkeeping.cpp)
    // Checks a send's sender, folds the action into the message's pending ones, applies it locally
    // and queues it; now stamps created_at. Nothing when no row was written (a message that is
    // gone, or moves that cancel out). Throws the sender check's error before writing anything.
    static std::optional<std::int64_t> enqueue(Connection& db, const MailAction& action, std::int64_t accountId,
        std::optional<std::int64_t> messageId, std::optional<std::chrono::system_clock::time_point> notBefore,
        std::chrono::system_clock::time_point now);
    // The static form in one write of its own, on the store's clock, with no start time.
    std::optional<std::int64_t> enqueue(
        const MailAction& action, std::int64_t accountId, std::optional<std::int64_t> messageId) const;
    // The one action standing for the earlier and then the later one: a chain of placements keeps
    // the first one's origin and ends where the last one ends.
    static MailAction merged(const MailAction& earlier, const MailAction& later);
    struct QueueSummary {
        // Pending or running entries of every account.
        std::int64_t waiting = 0;
        std::int64_t failedSends = 0;

        friend bool operator==(const QueueSummary&, const QueueSummary&) = default;
    };
    static QueueSummary queueSummary(Connection& db);
    // The static listing in one read.
    std::vector<QueuedAction> queuedActions(std::optional<std::int64_t> accountId) const;
    // Claims a pending row (running, one more attempt, no start time); false when the row is
    // gone, undecodable or not pending.
    bool markRunning(std::int64_t id) const;
    // Deletes the row whatever it holds.
    void completeAction(std::int64_t id) const;
    // Back to pending, not before the store clock's now plus the delay; a failure that does not
    // count takes back the attempt markRunning added.
    void retryAction(std::int64_t id, double afterSeconds, const std::string& error, bool countsAsAttempt) const;
    // A send is left failed for the user; any other row is deleted and its local change stays.
    void failAction(std::int64_t id, const std::string& error) const;
    // A failed row becomes pending again with a fresh attempt count; any other row stays as it is.
    void retryFailed(std::int64_t id) const;
    // Deletes the row; a discarded send's draft goes back to editing.
    void discardAction(std::int64_t id) const;
    // Puts the rows a stopped program left running back to pending and returns the ids of the
    // sends among them, which may or may not have gone out.
    std::vector<std::int64_t> recoverInterruptedActions() const;
    // After the server refused a placement for good: puts the message back in the folder its IMAP
    // remote id names, or, when that cannot be known, clears the account's provider cursors so
    // the next sync brings the server's placement back. Nothing for a message that is gone.
    void restoreServerPlacement(std::int64_t messageId) const;

    // Attachments and the library (MailStoreAttachments.cpp)
    // A part is visible (shown as a file) when it is not inline or has no Content-ID.
    // The Content-ID as a "cid:" reference names it: surrounding blanks and one pair of angle
    // brackets removed. Nothing when no text is left, since no reference can name it then.
    static std::optional<std::string> bareContentId(const std::optional<std::string>& contentId);
    // Flags the account's messages with these remote ids whose body has not been fetched; their
    // part lists follow later. No transaction for an empty list.
    void markHasAttachments(std::int64_t accountId, const std::vector<std::string>& remoteIds) const;
    // The account's messages flagged as having attachments that have no attachment row yet,
    // newest first.
    std::vector<Message> messagesNeedingAttachmentInfo(
        std::int64_t accountId, std::int64_t limit, const std::set<std::int64_t>& excluding) const;
    // Adds a row for each part not stored yet (stored rows stay as they are) and sets the
    // message's has_attachments from the whole list. Nothing for a message that is gone.
    void saveAttachmentInfo(std::int64_t messageId, const std::vector<GmailMapping::AttachmentInfo>& attachments) const;
    // Visible attachments, newest message first; the text's first 8 words match literally.
    static std::vector<AttachmentItem> attachmentLibrary(Connection& db, const AttachmentQuery& query);
    // Senders of visible attachments by lower-cased address, most attachments first.
    static std::vector<AttachmentSender> attachmentSenders(Connection& db, std::int64_t limit);
    // Messages of all accounts still waiting for their part list.
    static std::int64_t attachmentInfoPendingCount(Connection& db);
    // Sorted by message date, message id and attachment id within each chunk of 500 ids.
    std::vector<Attachment> visibleAttachments(const std::vector<std::int64_t>& messageIds) const;
    // The message's thread by date, or the message alone when it has none; empty when it is gone.
    std::vector<Message> threadMessages(std::int64_t messageId) const;

    // Reader support (MailStoreReader.cpp)
    enum class RemoteContentScope { address, domain };
    // Nothing when the bytes are not stored (no key, or no file); an unreadable file throws.
    std::optional<Bytes> attachmentData(const Attachment& attachment) const;
    // Stores the bytes before taking the writer; the recorded size never shrinks.
    void saveAttachmentData(std::int64_t attachmentId, const Bytes& data) const;
    // Invalid UTF-8 becomes U+FFFD; nothing when no HTML body is stored.
    std::optional<std::string> htmlBody(const Message& message) const;
    // The static attachments(db, messageId) in a read of its own.
    std::vector<Attachment> attachments(std::int64_t messageId) const;
    std::optional<Attachment> attachment(std::int64_t id) const;
    // The part a "cid:" reference names; the id may come with or without angle brackets and is
    // compared without ASCII case.
    std::optional<Attachment> attachment(std::int64_t messageId, const std::string& contentId) const;
    bool isRemoteContentAllowed(const std::string& sender) const;
    // Scope domain for a sender without a domain stores nothing.
    void allowRemoteContent(const std::string& sender, RemoteContentScope scope) const;
    // Removes the entry for the text and the one for its domain: revoking an address revokes its
    // domain too, while a domain entry ("@example.com") removes just itself.
    void revokeRemoteContent(const std::string& sender) const;
    std::vector<std::string> remoteContentAllowList() const;
    // Trackers take the new count; remote resources keep the largest count seen.
    void savePrivacyStat(std::int64_t messageId, std::int64_t trackersBlocked, std::int64_t remoteBlocked) const;
    std::int64_t trackersBlockedTotal() const;

    // Folder operations (MailStoreFolders.cpp)
    struct FolderContent {
        // Distinct messages in the folder and its subfolders.
        std::int64_t messages = 0;
        std::int64_t subfolders = 0;

        friend bool operator==(const FolderContent&, const FolderContent&) = default;
    };
    // The folder and every folder below it, deepest first, the folder itself last.
    std::vector<Mailbox> folderSubtree(const Mailbox& folder) const;
    // Two reads: a write in between can make the counts disagree.
    FolderContent folderContent(const Mailbox& folder) const;
    void setFavorite(std::int64_t mailboxId, bool favorite) const;
    // Distinct ids in no defined order; no read for an empty list.
    std::vector<std::int64_t> messageIds(const std::vector<std::int64_t>& inMailboxes) const;
    // Deletes those of the messages that no folder holds any more, and recounts their threads.
    void deleteMessagesWithoutMailbox(const std::vector<std::int64_t>& messageIds) const;
    // After a rename or move on the server: the remote ids of the folder at `from`, of the folders
    // below it and of their messages are rewritten to lie under `to`. Folders that merely start
    // with the same text ("Workshop" beside "Work") stay.
    void rewriteIMAPFolderPaths(
        std::int64_t accountId, const std::string& from, const std::string& to, const std::string& delimiter) const;

    // Message list queries (MailStoreMessageList.cpp)
    using TimePoint = std::chrono::system_clock::time_point;
    // Pinned rows of one kind (returned snoozes, due follow-ups) per list, whatever its limit.
    static constexpr std::int64_t pinnedRowLimit = 50;
    // One row in the summary row shape, its columns read by name (further columns are ignored).
    // Throws RecordDecodingError for a missing column or a NULL in a required one.
    static MessageSummary summary(const Statement& row);
    // The rows of the selection, at most limit. The unified inbox and folders pin, above their
    // rows by date, messages back from snooze in the 7 days before now, and inbox-role lists pin
    // due follow-ups above those; no message is listed twice for it.
    static std::vector<MessageSummary> messageSummaries(
        Connection& db, const MailboxSelection& selection, std::int64_t limit, TimePoint now);
    // The messages back from snooze within the join text (which ends inside its WHERE clause and
    // comes from code, never from input), then the given rows without them, cut to limit.
    static std::vector<MessageSummary> pinningReturned(Connection& db, std::vector<MessageSummary> summaries,
        std::string_view join, const std::vector<DatabaseValue>& arguments, std::int64_t limit, TimePoint now);
    // The summaries of the ids in their order, skipping ids without a row and further copies of a
    // message (same account and Message-ID header); at most limit.
    static std::vector<MessageSummary> summaries(
        Connection& db, const std::vector<std::int64_t>& orderedIds, std::int64_t limit);
    // Every attachment row of the message, inline parts included, by id.
    static std::vector<Attachment> attachments(Connection& db, std::int64_t messageId);
    // The plain body from the blob store, invalid UTF-8 replaced by U+FFFD; nothing when it was
    // never stored. An unreadable file throws.
    std::optional<std::string> bodyText(const Message& message) const;

    // Search (MailStoreSearch.cpp)
    struct SearchScope {
        // Nothing searches every message of every account.
        std::optional<std::int64_t> mailboxId;

        static SearchScope allAccounts() { return {}; }
        static SearchScope mailbox(std::int64_t id) { return {id}; }

        friend bool operator==(const SearchScope&, const SearchScope&) = default;
    };
    // The text parsed in the process's time zone, searched in all accounts.
    static std::vector<MessageSummary> search(Connection& db, std::string_view text, std::int64_t limit, TimePoint now);
    // One statement over the index (best match and newest first) or, for attachment and date
    // filters alone, over the messages (newest first); at most limit rows, each message once.
    // The ranking's age term counts from now.
    static std::vector<MessageSummary> search(
        Connection& db, const SearchQuery& query, const SearchScope& scope, std::int64_t limit, TimePoint now);

    // Automation: follow-up pinning (core/Automation/MailStoreFollowUpPinning.cpp)
    // The sent messages of due reminders of active accounts (of one account when given), newest
    // surfaced first, at most pinnedRowLimit, followed by the given rows without them, cut to
    // limit. The given list unchanged when no reminder is due.
    static std::vector<MessageSummary> pinningFollowUps(Connection& db, std::vector<MessageSummary> summaries,
        std::optional<std::int64_t> accountId, std::int64_t limit);

    // Drafts and sender policy (core/Compose/MailStore*.cpp)
    std::optional<Draft> draft(std::int64_t id) const;
    // The queued send went out: drops the draft's waiting uploads, queues the deletion of its
    // server copy, deletes the row and then its files folder. Nothing for a draft that is gone.
    void draftWasSent(std::int64_t draftId) const;
    // Records the new server copy, queueing the deletion of the copy it replaces; a copy whose
    // draft is gone or now belongs to another account is queued for deletion instead.
    void draftWasUploaded(std::int64_t draftId, const std::string& remoteId, std::int64_t accountId) const;
    // Deletes the draft's upload rows that are not running (running ones report back when done).
    static void removePendingDraftUploads(Connection& db, std::int64_t draftId);
    // Removes the folder with everything in it, but only a folder inside the data folder's drafts
    // folder; anything else, and any failure, is left alone. Never throws.
    void removeDraftFiles(const std::optional<std::string>& directory) const noexcept;
    // Throws SenderPolicy::SenderError unless the address is a sender address of the stored
    // account; an account that does not exist fails the same way.
    void verifySender(const std::string& address, std::int64_t accountId) const;
    static void verifySender(Connection& db, const std::string& address, std::int64_t accountId);

private:
    std::shared_ptr<AppDatabase> database_;
    BlobStore blobs_;
    std::shared_ptr<const Clock> clock_;
};

}  // namespace corvane
