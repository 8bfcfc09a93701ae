/*
 * Serves single messages from the server: bodies, attachments, attachment details and flags. A
 * local id is first turned into folder path, UIDVALIDITY and UID by location(); the exchange then
 * selects that folder and checks the UIDVALIDITY before it uses the UID. Results are written to
 * the store after the connection lock is released. indexAttachments works on batches instead,
 * grouped by folder, and treats a changed folder as an answer rather than an error.
 */
#include "Providers/IMAP/IMAPSync.h"

#include "Providers/IMAP/IMAPMapping.h"
#include "Providers/MailServerError.h"
#include "Storage/AttachmentStore.h"
#include "Storage/MessageStore.h"
#include "Storage/ReaderStore.h"
#include "Ingestion/Ingestion.h"

#include <algorithm>
#include <map>
#include <vector>

namespace corvane {

// Needs only the store, so callers resolve the message before they take the connection lock, and a
// missing row costs no server traffic.
IMAPSync::Location IMAPSync::location(std::int64_t messageId) const
{
    const std::optional<Message> message = MessageStore(store_).message(messageId);
    const auto parsed = message ? IMAPMapping::parse(message->remoteId) : std::nullopt;
    if (!parsed) {
        throw MailServerError::other("message missing");
    }
    return {messageId, parsed->path, parsed->uidValidity, parsed->uid};
}

// Call it in the same withClient callback as the command that uses the UID. Once the lock is
// released, another operation may select a different folder on the shared connection.
void IMAPSync::selectLocation(IMAPClient& client, const Location& where, std::stop_token stop)
{
    // After the folder was recreated the same UID may name another message.
    if (client.select(where.path, false, stop).uidValidity != where.uidValidity) {
        // Thrown inside the callback, so a mismatch also drops the connection, like any other
        // failure there.
        throw MailServerError::mailboxMissing(where.path);
    }
}

IMAPBody IMAPSync::fetchWholeBody(const Location& where, std::stop_token stop)
{
    return withClient(stop, [&](IMAPClient& client) {
        selectLocation(client, where, stop);
        return client.body(where.uid, stop);
    });
}

std::string IMAPSync::fetchBody(std::int64_t messageId, std::stop_token stop)
{
    const Location where = location(messageId);
    const IMAPBody body = fetchWholeBody(where, stop);
    // A body that could not be fully decoded is still saved and returned; the partial state
    // records the difference.
    Ingestion(store_).saveBody(messageId, body.text, body.html, body.attachments,
        body.undecodable ? BodyState::partial : BodyState::full);
    return body.text;
}

Bytes IMAPSync::fetchAttachment(const Attachment& attachment, std::stop_token stop)
{
    if (std::optional<Bytes> stored = ReaderStore(store_).attachmentData(attachment)) {
        return std::move(*stored);
    }
    // The whole message is fetched even for one attachment, and the wanted part is then picked out
    // by its partId.
    const IMAPBody body = fetchWholeBody(location(attachment.messageId), stop);
    const auto part = std::find_if(body.attachments.begin(), body.attachments.end(),
        [&](const GmailMapping::AttachmentInfo& info) { return info.partId == attachment.partId; });
    // A part that is listed but came without data counts as missing too.
    if (part == body.attachments.end() || !part->data) {
        throw MailServerError::other("attachment missing");
    }
    // Without an id there is no row to keep the data in: the bytes are returned, but the next call
    // may have to fetch them again.
    if (attachment.id) {
        ReaderStore(store_).saveAttachmentData(*attachment.id, *part->data);
    }
    return *part->data;
}

std::int64_t IMAPSync::indexAttachments(std::int64_t limit, std::stop_token stop)
{
    struct Entry {
        std::int64_t messageId;
        std::uint32_t uidValidity;
        std::uint32_t uid;
    };
    const std::vector<Message> candidates
        = AttachmentStore(store_).messagesNeedingAttachmentInfo(accountId_, limit, {});
    // Grouped by path so that each folder needs one select and one header request. A group comes
    // into being only when an entry is pushed, so front() below always has an element.
    std::map<std::string, std::vector<Entry>> groups;
    std::int64_t handled = 0;
    for (const Message& candidate : candidates) {
        // Nothing can be saved for a row without an id, so it is neither settled nor counted.
        if (!candidate.id) {
            continue;
        }
        if (const auto parsed = IMAPMapping::parse(candidate.remoteId)) {
            groups[parsed->path].push_back({*candidate.id, parsed->uidValidity, parsed->uid});
        } else {
            // No folder and UID to ask the server for: settled as without attachments, or it
            // would be handed back by every batch.
            AttachmentStore(store_).saveAttachmentInfo(*candidate.id, {});
            ++handled;
        }
    }

    // Each folder's results are saved before the next folder is asked. If the third folder fails,
    // the call ends with that error, but what the first two settled stays.
    for (const auto& [path, entries] : groups) {
        // The lock is taken once per folder, so other operations of the account run in between.
        // The lambda captures copies: clang 14 cannot capture structured bindings.
        const std::vector<IMAPHeader> headers
            = withClient(stop, [&, path = path, entries = entries](IMAPClient& client) {
                  if (client.select(path, false, stop).uidValidity != entries.front().uidValidity) {
                      // With no headers every lookup below misses, so the group is settled with
                      // empty lists and not by UIDs that may name other messages now.
                      return std::vector<IMAPHeader>();
                  }
                  std::vector<std::uint32_t> uids;
                  for (const Entry& entry : entries) {
                      uids.push_back(entry.uid);
                  }
                  return client.headers(uids, stop);
              });
        // Points into headers, which must stay alive and unchanged while the map is used. Should a
        // UID come back twice, emplace keeps the first header.
        std::map<std::uint32_t, const IMAPHeader*> byUID;
        for (const IMAPHeader& header : headers) {
            byUID.emplace(header.uid, &header);
        }
        // An empty list clears the message's has-attachments flag, so a message the server no
        // longer has is not offered again.
        for (const Entry& entry : entries) {
            const auto header = byUID.find(entry.uid);
            AttachmentStore(store_).saveAttachmentInfo(entry.messageId,
                header == byUID.end() ? std::vector<GmailMapping::AttachmentInfo>() : header->second->attachments);
            ++handled;
        }
    }
    // Counts settled messages, not attachments found: of 5 candidates with ids, 1 with an
    // unparsable remote id and 1 gone from the server, the result is still 5.
    return handled;
}

// Each flag has three states: true, false, or nullopt for one the caller does not give. Only the
// server is told; the stored row is not changed here.
void IMAPSync::storeFlags(std::int64_t messageId, std::optional<bool> seen, std::optional<bool> flagged,
    std::optional<bool> answered, std::stop_token stop)
{
    const Location where = location(messageId);
    withClient(stop, [&](IMAPClient& client) {
        selectLocation(client, where, stop);
        client.store(where.uid, seen, flagged, answered, stop);
    });
}

void IMAPSync::setSeen(std::int64_t messageId, bool seen, std::stop_token stop)
{
    // For example, marking message 7 unread passes false, nullopt, nullopt, so false is a request
    // to clear \Seen and not the same as leaving it out.
    storeFlags(messageId, seen, std::nullopt, std::nullopt, stop);
}

void IMAPSync::setFlagged(std::int64_t messageId, bool flagged, std::stop_token stop)
{
    storeFlags(messageId, std::nullopt, flagged, std::nullopt, stop);
}

}  // namespace corvane
