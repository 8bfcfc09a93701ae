#pragma once

#include "CoreModel/Account.h"
#include "CoreModel/BodyState.h"
#include "CoreModel/AccountKind.h"
#include "CoreModel/AccountProblem.h"
#include "CoreModel/Identity.h"
#include "CoreModel/Mailbox.h"
#include "CoreModel/MailboxRole.h"
#include "CoreModel/Message.h"
#include "CoreModel/ServerConfig.h"
#include "CoreModel/SyncState.h"
#include "Storage/AttachmentInfo.h"
#include "Storage/MailStore.h"
#include "Storage/RemoteMessage.h"
#include "Storage/SearchDocument.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace corvane {

class Connection;

// What the sync engines write into the store: accounts, cursors, problems and mailbox lists, then
// remote messages, deletions, flags, bodies and threads. Every write that could undo a change the
// user still has queued replays the queue or spares the messages it names.
class Ingestion {
public:
    // The server's flags of one message, for updateFlags.
    struct RemoteFlags {
        bool seen = false;
        bool flagged = false;
        bool answered = false;
    };
    // Attachment bytes up to this size are stored with the body; larger ones are fetched on demand.
    static constexpr std::int64_t eagerAttachmentLimit = 25'000'000;

    // Where the time of applyRemoteMessages goes, added up over its calls, for the benchmark.
    // The commit and the transaction's start are what `write` holds beyond the other three.
    struct Profile {
        std::chrono::steady_clock::duration rows{};
        std::chrono::steady_clock::duration recounts{};
        std::chrono::steady_clock::duration searchEntries{};
        std::chrono::steady_clock::duration write{};
    };

    explicit Ingestion(MailStore store);
    // Borrows the profile until it is replaced or this object goes; none records nothing.
    void setProfile(Profile* profile) { profile_ = profile; }

    // Accounts, cursors, problems and mailbox lists (IngestionAccounts.cpp, IngestionMailboxList.cpp)
    // Ordered by sort_order, then id.
    std::vector<Account> allAccounts() const;
    std::optional<Account> account(std::int64_t id) const;
    // The kind exactly, the address in Unicode lower case (as the keychain names its items).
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

    // Remote messages, bodies and flags (IngestionRemoteMessages.cpp, IngestionRemoteDeletions.cpp,
    // IngestionRemoteFlags.cpp, IngestionBodies.cpp)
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
    // Takes the messages with these remote ids out of the mailbox, except those a queued action
    // that has not failed still names; returns how many were linked to it (spared ones included).
    // The messages stay, with their bodies, threads and reminders, for another folder to claim.
    std::int64_t unlinkFromMailbox(
        std::int64_t accountId, const std::vector<std::string>& remoteIds, std::int64_t mailboxId) const;
    // Deletes, as deleteRemoteMessages does, the account's messages that no folder holds any more
    // (links to label mailboxes do not count); returns how many were deleted.
    std::int64_t deleteMessagesWithoutFolder(std::int64_t accountId) const;
    // Writes the server's flags (answered included, false too) where they differ, then re-applies
    // the queued actions of the changed messages and recounts.
    void updateFlags(std::int64_t accountId, const std::map<std::string, RemoteFlags>& flags) const;
    // Remote ids of the account's messages linked to the mailbox, in no defined order.
    std::vector<std::string> remoteIds(std::int64_t accountId, std::int64_t mailboxId) const;
    // Of those, the rows stored before their headers were fetched.
    std::vector<std::string> remoteIdsMissingHeaders(std::int64_t accountId, std::int64_t mailboxId) const;
    // Remote ids of all the account's messages, newest first (by date, then by id); at most `limit`.
    std::vector<std::string> newestRemoteIds(std::int64_t accountId, std::int64_t limit) const;
    // Re-keys the message. Another message of the account that already carries the new remote
    // id is deleted, unless a queued action still names it: then nothing changes.
    void renameRemoteId(std::int64_t messageId, const std::string& remoteId) const;
    // After a move whose copy could not be identified: deletes the message, queued actions or
    // not, when it still carries `remoteId` (checked in the same write), and recounts, so the
    // destination's next sync stores the copy once rather than beside a stale row.
    void removeMovedMessage(std::int64_t messageId, const std::string& remoteId) const;
    // Stores the body and eager attachment bytes as blobs first, then in one write sets the blob
    // keys, the body state, the attachment rows and the search entry. Nothing for a message that
    // is gone. A body fetched but not decodable is saved empty with the state partial.
    void saveBody(std::int64_t messageId, const std::string& text, const std::optional<std::string>& html,
        const std::vector<GmailMapping::AttachmentInfo>& attachments, BodyState state = BodyState::full) const;
    void setAnswered(std::int64_t messageId) const;
    // The message's List-Unsubscribe header and its List-Unsubscribe-Post companion, as sent.
    void setListUnsubscribe(
        std::int64_t messageId, const std::string& header, const std::optional<std::string>& post) const;
    std::optional<std::string> remoteThreadId(std::int64_t threadId) const;
    // The search texts of a message; the snippet stands in for an absent body. No attachment names.
    static SearchDocument document(const Message& message, const std::optional<std::string>& body);

private:
    MailStore store_;
    Profile* profile_ = nullptr;
};

}  // namespace corvane
