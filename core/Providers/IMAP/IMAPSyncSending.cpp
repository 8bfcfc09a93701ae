#include "Providers/IMAP/IMAPSync.h"

#include "Senders/SenderPolicyStore.h"
#include "CoreModel/MailboxRole.h"
#include "MIME/OutgoingMessage.h"
#include "MIME/SendableAddress.h"
#include "Platform/Log.h"
#include "Providers/IMAP/IMAPMapping.h"
#include "Providers/MailServerError.h"
#include "Storage/MessageStore.h"
#include "Ingestion/Ingestion.h"

#include <exception>
#include <string_view>
#include <utility>
#include <vector>

namespace corvane {

namespace {

// Drafts and archived mail go to these folders on accounts without a folder of the role; each is
// created on the server when first needed.
constexpr const char* fallbackDraftsPath = "Drafts";
constexpr const char* fallbackArchivePath = "Archive";

// Runs one step of the bookkeeping after a submission; a failure is logged and the next step runs.
template <class Step>
void bestEffort(std::string_view what, Step&& step) noexcept
{
    try {
        step();
    } catch (...) {
        Log::warning("sync", std::string(what) + ": " + Log::describe(std::current_exception()));
    }
}

}  // namespace

void IMAPSync::send(const MIME::OutgoingMessage& message, std::optional<std::int64_t> replyingTo, std::stop_token stop)
{
    SenderPolicyStore(store_).verifySender(message.from.address, accountId_);

    std::optional<std::int64_t> parent;
    if (replyingTo) {
        const std::optional<Message> row = MessageStore(store_).message(*replyingTo);
        if (row && row->accountId == accountId_) {
            parent = replyingTo;
        }
    }
    // Serialised first: it refuses what is no single address before anything is sent, and the
    // envelope then carries the addresses as the header does, domains as A-labels.
    const Bytes raw = toBytes(message.rfc822(false));
    std::vector<std::string> recipients;
    for (const EmailAddress& recipient : message.allRecipients()) {
        recipients.push_back(MIME::sendableAddress(recipient.address));
    }
    const MailCredentials credentials = credentials_();
    smtp_->send(raw, MIME::sendableAddress(message.from.address), recipients, credentials, stop);

    fileSentMessage(message, parent, stop);
}

void IMAPSync::fileSentMessage(
    const MIME::OutgoingMessage& message, std::optional<std::int64_t> parent, std::stop_token stop) noexcept
{
    // The server has the message. A failure from here on must not fail the send, or the runner
    // would submit it again; what is missing shows up at the next sync.
    if (parent) {
        bestEffort("Kunde inte markera meddelandet besvarat", [&] { Ingestion(store_).setAnswered(*parent); });
    }
    std::optional<Mailbox> sent;
    bestEffort(
        "Kunde inte läsa mappen Skickat", [&] { sent = Ingestion(store_).mailbox(accountId_, MailboxRole::sent); });
    if (sent && !serverSavesSent_) {
        bestEffort("Kunde inte spara kopian i Skickat", [&] {
            const Bytes copy = toBytes(message.rfc822(true));
            withClient(stop, [&](IMAPClient& client) { client.append(sent->remoteId, copy, true, stop); });
        });
    }
    if (parent) {
        bestEffort("Kunde inte markera meddelandet besvarat på servern",
            [&] { storeFlags(*parent, std::nullopt, std::nullopt, true, stop); });
    }
    if (sent && sent->id) {
        bestEffort("Kunde inte synkronisera mappen Skickat", [&] { syncFolder(sent->remoteId, *sent->id, stop); });
    }
}

std::optional<bool> IMAPSync::wasSent(const std::string& messageIdHeader, std::stop_token stop)
{
    if (serverSavesSent_) {
        return std::nullopt;
    }
    const std::optional<Mailbox> sent = Ingestion(store_).mailbox(accountId_, MailboxRole::sent);
    if (!sent) {
        return std::nullopt;
    }
    return withClient(stop, [&](IMAPClient& client) {
        client.select(sent->remoteId, false, stop);
        return !client.search(messageIdHeader, stop).empty();
    });
}

std::string IMAPSync::saveDraft(const MIME::OutgoingMessage& message, const std::optional<std::string>& replacing,
    std::optional<std::int64_t>, std::stop_token stop)
{
    SenderPolicyStore(store_).verifySender(message.from.address, accountId_);
    const Bytes raw = toBytes(message.rfc822(true));
    const std::optional<Mailbox> drafts = Ingestion(store_).mailbox(accountId_, MailboxRole::drafts);
    const std::string path = drafts ? drafts->remoteId : fallbackDraftsPath;

    withClient(stop, [&](IMAPClient& client) {
        if (!drafts) {
            try {
                client.createFolder(path, stop);
            } catch (const MailServerError& error) {
                // Usually there already; the append says whether it is usable.
                Log::debug("sync", "Kunde inte skapa mappen Drafts: " + std::string(error.what()));
            }
        }
        client.appendDraft(path, raw, stop);
    });

    // The new copy is in place before the old one goes, so a failure here leaves two, never none.
    if (replacing && *replacing != message.messageId) {
        bestEffort("Kunde inte ta bort den ersatta utkastkopian", [&] { deleteDraft(*replacing, stop); });
    }
    return message.messageId;
}

void IMAPSync::deleteDraft(const std::string& remoteId, std::stop_token stop)
{
    const std::optional<Mailbox> drafts = Ingestion(store_).mailbox(accountId_, MailboxRole::drafts);
    const std::string path = drafts ? drafts->remoteId : fallbackDraftsPath;
    withClient(stop, [&](IMAPClient& client) {
        client.select(path, false, stop);
        client.remove(client.search(remoteId, stop), stop);
    });
}

void IMAPSync::moveToPath(std::int64_t messageId, const std::string& path, std::stop_token stop)
{
    const Location where = location(messageId);
    if (where.path == path) {
        return;
    }
    const std::optional<Message> row = MessageStore(store_).message(messageId);
    if (!row) {
        throw MailServerError::other("message missing");
    }
    const std::optional<std::string> messageIdHeader = row->messageIdHeader;

    const std::optional<IMAPClient::CopyUID> copy
        = withClient(stop, [&](IMAPClient& client) -> std::optional<IMAPClient::CopyUID> {
              selectLocation(client, where, stop);
              if (std::optional<IMAPClient::CopyUID> reported = client.move(where.uid, path, stop)) {
                  return reported;
              }
              // No COPYUID: the row would keep the source's remote id while the destination's
              // sync stores the copy again. Look for the copy by its Message-ID instead.
              if (!messageIdHeader || messageIdHeader->empty()) {
                  return std::nullopt;
              }
              try {
                  const IMAPSelection destination = client.select(path, false, stop);
                  const std::vector<std::uint32_t> uids = client.search(*messageIdHeader, stop);
                  if (uids.empty()) {
                      return std::nullopt;
                  }
                  // UIDs ascend with arrival, so the copy that just arrived has the highest.
                  return IMAPClient::CopyUID{destination.uidValidity, uids.back()};
              } catch (const std::exception& error) {
                  // The move itself is done; failing now would only retry a move that cannot succeed.
                  Log::info("sync", "Hittade inte det flyttade meddelandet: " + std::string(error.what()));
                  return std::nullopt;
              }
          });

    if (copy) {
        Ingestion(store_).renameRemoteId(messageId, IMAPMapping::remoteId(path, copy->uidValidity, copy->uid));
    } else {
        // The destination's next sync brings the message back under its new UID, once.
        Ingestion(store_).removeMovedMessage(messageId, row->remoteId);
    }
}

void IMAPSync::move(std::int64_t messageId, const std::optional<Mailbox>&, const Mailbox& to, std::stop_token stop)
{
    moveToPath(messageId, to.remoteId, stop);
}

void IMAPSync::archive(std::int64_t messageId, const std::optional<Mailbox>&, std::stop_token stop)
{
    if (const std::optional<Mailbox> archive = Ingestion(store_).mailbox(accountId_, MailboxRole::archive)) {
        moveToPath(messageId, archive->remoteId, stop);
        return;
    }
    withClient(stop, [&](IMAPClient& client) {
        try {
            client.createFolder(fallbackArchivePath, stop);
        } catch (const MailServerError& error) {
            // Usually there already; the move says whether it is usable.
            Log::debug("sync", "Kunde inte skapa mappen Archive: " + std::string(error.what()));
        }
    });
    moveToPath(messageId, fallbackArchivePath, stop);
}

void IMAPSync::trash(std::int64_t messageId, const std::optional<Mailbox>&, std::stop_token stop)
{
    const std::optional<Mailbox> trash = Ingestion(store_).mailbox(accountId_, MailboxRole::trash);
    if (!trash) {
        throw MailServerError::mailboxMissing("trash");
    }
    moveToPath(messageId, trash->remoteId, stop);
}

}  // namespace corvane
