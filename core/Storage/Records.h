/*
 * Maps the model structs to their SQLite tables at compile time, with one RecordMapping
 * specialization per struct, so that generic helpers such as fetchByKey, insert and save can work
 * from a field list. A mapping pairs each stored key with a member pointer; the keys are in camel
 * case and stand for snake case columns, as accountId does for account_id. Tables with a generated
 * id derive from AutoIncrementedRecord, while the others derive from SnakeCaseRecord and name
 * their own primary key. Keys must agree with the columns that the migrations create, and columns
 * without a field here are left to SQL and triggers.
 */
#pragma once

#include "Coding/EmailAddressCoding.h"
#include "Coding/JsonCoding.h"
#include "CoreModel/Account.h"
#include "CoreModel/Attachment.h"
#include "CoreModel/Contact.h"
#include "CoreModel/ContactAddress.h"
#include "CoreModel/EmailAddress.h"
#include "CoreModel/Identity.h"
#include "CoreModel/MailThread.h"
#include "CoreModel/Mailbox.h"
#include "CoreModel/Message.h"
#include "CoreModel/MessageMailbox.h"
#include "CoreModel/PendingOperation.h"
#include "CoreModel/ServerConfig.h"
#include "CoreModel/Setting.h"
#include "CoreModel/SyncState.h"
#include "Database/RecordMapping.h"

#include <array>
#include <string_view>
#include <tuple>

// The model records' tables and stored keys. Each field is declared once here; reading,
// writing and keys are derived from these lists.
namespace corvane {

// The table allows one account per kind and email, compared without ASCII case, so a second row
// for the same address fails unless its kind differs.
template <>
struct RecordMapping<Account> : AutoIncrementedRecord {
    static constexpr std::string_view databaseTableName = "account";
    static constexpr auto fields = std::tuple{
        field("id", &Account::id),
        field("kind", &Account::kind),
        field("email", &Account::email),
        field("displayName", &Account::displayName),
        field("color", &Account::color),
        field("status", &Account::status),
        field("aiMode", &Account::aiMode),
        field("aiProvider", &Account::aiProvider),
        field("sortOrder", &Account::sortOrder),
        field("createdAt", &Account::createdAt),
    };
};

template <>
struct RecordMapping<ServerConfig> : SnakeCaseRecord {
    static constexpr std::string_view databaseTableName = "server_config";
    // The account id is itself the primary key, so an account has at most one server configuration
    // and no id is generated. The key is named in its stored camel case form, like the fields.
    static constexpr std::array<std::string_view, 1> primaryKey{"accountId"};
    static constexpr auto fields = std::tuple{
        field("accountId", &ServerConfig::accountId),
        field("imapHost", &ServerConfig::imapHost),
        field("imapPort", &ServerConfig::imapPort),
        field("imapSecurity", &ServerConfig::imapSecurity),
        field("smtpHost", &ServerConfig::smtpHost),
        field("smtpPort", &ServerConfig::smtpPort),
        field("smtpSecurity", &ServerConfig::smtpSecurity),
        field("username", &ServerConfig::username),
        field("authMethod", &ServerConfig::authMethod),
    };
};

// Emails are unique within an account without regard to ASCII case. Deleting the signature that
// signatureId points to sets the column to NULL and keeps the identity.
template <>
struct RecordMapping<Identity> : AutoIncrementedRecord {
    static constexpr std::string_view databaseTableName = "identity";
    static constexpr auto fields = std::tuple{
        field("id", &Identity::id),
        field("accountId", &Identity::accountId),
        field("email", &Identity::email),
        field("name", &Identity::name),
        field("signatureId", &Identity::signatureId),
        field("isDefault", &Identity::isDefault),
        field("source", &Identity::source),
    };
};

template <>
struct RecordMapping<SyncState> : AutoIncrementedRecord {
    static constexpr std::string_view databaseTableName = "sync_state";
    // A row belongs either to one mailbox or, with mailboxId absent, to the account as a whole;
    // two partial unique indexes allow one row of each sort. The keys uidvalidity, uidnext and
    // highestmodseq have no inner capitals because their columns have no underscores.
    static constexpr auto fields = std::tuple{
        field("id", &SyncState::id),
        field("accountId", &SyncState::accountId),
        field("mailboxId", &SyncState::mailboxId),
        field("uidvalidity", &SyncState::uidvalidity),
        field("uidnext", &SyncState::uidnext),
        field("highestmodseq", &SyncState::highestmodseq),
        field("gmailHistoryId", &SyncState::gmailHistoryId),
        field("graphDeltaLink", &SyncState::graphDeltaLink),
        field("lastFullSyncAt", &SyncState::lastFullSyncAt),
        field("lastSyncAt", &SyncState::lastSyncAt),
    };
};

// The table name is shorter than the struct's name. Ids grow with each insert, so ordering an
// account's rows by id gives the order in which they were added, which the index on account_id and
// id serves.
template <>
struct RecordMapping<PendingOperation> : AutoIncrementedRecord {
    static constexpr std::string_view databaseTableName = "pending_op";
    static constexpr auto fields = std::tuple{
        field("id", &PendingOperation::id),
        field("accountId", &PendingOperation::accountId),
        field("op", &PendingOperation::op),
        field("payload", &PendingOperation::payload),
        field("attempts", &PendingOperation::attempts),
        field("lastError", &PendingOperation::lastError),
        field("createdAt", &PendingOperation::createdAt),
    };
};

template <>
struct RecordMapping<Setting> : SnakeCaseRecord {
    static constexpr std::string_view databaseTableName = "setting";
    // The setting's own name is the key, so fetchByKey takes a string for this record and not a
    // number.
    static constexpr std::array<std::string_view, 1> primaryKey{"key"};
    static constexpr auto fields = std::tuple{
        field("key", &Setting::key),
        field("valueJson", &Setting::valueJson),
    };
};

template <>
struct RecordMapping<Mailbox> : AutoIncrementedRecord {
    static constexpr std::string_view databaseTableName = "mailbox";
    // unreadCount and totalCount are mapped like the other fields, although message writes correct
    // them through MailboxCounters. A record read before such a write therefore holds old counts.
    static constexpr auto fields = std::tuple{
        field("id", &Mailbox::id),
        field("accountId", &Mailbox::accountId),
        field("remoteId", &Mailbox::remoteId),
        field("name", &Mailbox::name),
        field("path", &Mailbox::path),
        field("role", &Mailbox::role),
        field("isLabel", &Mailbox::isLabel),
        field("parentId", &Mailbox::parentId),
        field("isFavorite", &Mailbox::isFavorite),
        field("unreadCount", &Mailbox::unreadCount),
        field("totalCount", &Mailbox::totalCount),
        field("sortOrder", &Mailbox::sortOrder),
    };
};

// The table is called thread. MessageStore::recountThreads sets lastDate and both counts by SQL,
// so a record read earlier may no longer match its row.
template <>
struct RecordMapping<MailThread> : AutoIncrementedRecord {
    static constexpr std::string_view databaseTableName = "thread";
    static constexpr auto fields = std::tuple{
        field("id", &MailThread::id),
        field("accountId", &MailThread::accountId),
        field("remoteThreadId", &MailThread::remoteThreadId),
        field("subjectNorm", &MailThread::subjectNorm),
        field("lastDate", &MailThread::lastDate),
        field("messageCount", &MailThread::messageCount),
        field("unreadCount", &MailThread::unreadCount),
    };
};

// Five fields are stored under keys other than their names; htmlBlob's column came later
// and its key is listed last.
template <>
struct RecordMapping<Message> : AutoIncrementedRecord {
    static constexpr std::string_view databaseTableName = "message";
    // The address lists are stored as JSON arrays, and the SQL that fills message_address reads
    // address and name from their elements, so those two names inside the JSON are part of the
    // schema as well. The column screener_state has no field here and is reached by SQL alone.
    static constexpr auto fields = std::tuple{
        field("id", &Message::id),
        field("accountId", &Message::accountId),
        field("threadId", &Message::threadId),
        field("remoteId", &Message::remoteId),
        field("messageIdHeader", &Message::messageIdHeader),
        field("inReplyTo", &Message::inReplyTo),
        field("referencesHeader", &Message::references),
        field("subject", &Message::subject),
        field("fromName", &Message::fromName),
        field("fromAddr", &Message::fromAddr),
        field("toJson", &Message::to),
        field("ccJson", &Message::cc),
        field("bccJson", &Message::bcc),
        field("replyToJson", &Message::replyTo),
        field("date", &Message::date),
        field("snippet", &Message::snippet),
        field("size", &Message::size),
        field("isSeen", &Message::isSeen),
        field("isFlagged", &Message::isFlagged),
        field("isAnswered", &Message::isAnswered),
        field("isDraft", &Message::isDraft),
        field("hasAttachments", &Message::hasAttachments),
        field("listUnsubscribe", &Message::listUnsubscribe),
        field("listUnsubscribePost", &Message::listUnsubscribePost),
        field("authResults", &Message::authResults),
        field("spamScore", &Message::spamScore),
        field("phishingFlags", &Message::phishingFlags),
        field("bodyState", &Message::bodyState),
        field("bodyBlob", &Message::bodyBlob),
        field("category", &Message::category),
        field("snoozedUntil", &Message::snoozedUntil),
        field("indexedAt", &Message::indexedAt),
        field("htmlBlob", &Message::htmlBlob),
    };
};

template <>
struct RecordMapping<MessageMailbox> : SnakeCaseRecord {
    static constexpr std::string_view databaseTableName = "message_mailbox";
    // Both ids together form the key, so a message has at most one link to a mailbox. The uid
    // stands outside the key and may be absent, as it is for links made by insertBatch.
    static constexpr std::array<std::string_view, 2> primaryKey{"messageId", "mailboxId"};
    static constexpr auto fields = std::tuple{
        field("messageId", &MessageMailbox::messageId),
        field("mailboxId", &MessageMailbox::mailboxId),
        field("uid", &MessageMailbox::uid),
    };
};

template <>
struct RecordMapping<Attachment> : AutoIncrementedRecord {
    static constexpr std::string_view databaseTableName = "attachment";
    // The table has more columns than this list. A new row takes the default for kind, while
    // triggers copy message_date, account_id, sender_addr and search_text from its message. The
    // blob stays absent until the bytes are saved.
    static constexpr auto fields = std::tuple{
        field("id", &Attachment::id),
        field("messageId", &Attachment::messageId),
        field("partId", &Attachment::partId),
        field("filename", &Attachment::filename),
        field("mimeType", &Attachment::mimeType),
        field("size", &Attachment::size),
        field("contentId", &Attachment::contentId),
        field("isInline", &Attachment::isInline),
        field("blob", &Attachment::blob),
        field("quarantined", &Attachment::quarantined),
    };
};

// The addresses live in a table of their own, so one contact can have several. The table accepts
// only sent, macos and manual as source.
template <>
struct RecordMapping<Contact> : AutoIncrementedRecord {
    static constexpr std::string_view databaseTableName = "contact";
    static constexpr auto fields = std::tuple{
        field("id", &Contact::id),
        field("name", &Contact::name),
        field("source", &Contact::source),
        field("lastContacted", &Contact::lastContacted),
        field("sendCount", &Contact::sendCount),
    };
};

// An address is unique over all contacts, without regard to ASCII case, so it can belong to one
// contact only. Deleting the contact deletes its addresses.
template <>
struct RecordMapping<ContactAddress> : AutoIncrementedRecord {
    static constexpr std::string_view databaseTableName = "contact_address";
    static constexpr auto fields = std::tuple{
        field("id", &ContactAddress::id),
        field("contactId", &ContactAddress::contactId),
        field("address", &ContactAddress::address),
    };
};

}  // namespace corvane
