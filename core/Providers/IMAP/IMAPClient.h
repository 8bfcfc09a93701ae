#pragma once

#include "CoreModel/Bytes.h"
#include "CoreModel/EmailAddress.h"
#include "Folders/IMAPFolder.h"
#include "Providers/IMAP/MailCredentials.h"
#include "Storage/AttachmentInfo.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

namespace corvane {

struct IMAPSelection {
    std::uint32_t uidValidity = 0;
    std::uint32_t uidNext = 0;
    // EXISTS.
    std::int64_t messageCount = 0;
    std::optional<std::uint64_t> highestModSeq;

    friend bool operator==(const IMAPSelection&, const IMAPSelection&) = default;
};

// The system flags the program uses; keywords are not carried.
struct IMAPFlags {
    bool seen = false;
    bool flagged = false;
    bool answered = false;
    bool draft = false;
    bool deleted = false;

    friend bool operator==(const IMAPFlags&, const IMAPFlags&) = default;
};

// What a select with QRESYNC reported since the given mod-sequence.
struct IMAPResync {
    IMAPSelection selection;
    std::set<std::uint32_t> vanished;
    std::map<std::uint32_t, IMAPFlags> changedFlags;

    friend bool operator==(const IMAPResync&, const IMAPResync&) = default;
};

// The envelope and summary of one message, as the message list needs it.
struct IMAPHeader {
    std::uint32_t uid = 0;
    IMAPFlags flags;
    // Encoded words decoded; empty when the message has none.
    std::string subject;
    std::optional<EmailAddress> from;
    std::vector<EmailAddress> to;
    std::vector<EmailAddress> cc;
    std::vector<EmailAddress> bcc;
    std::vector<EmailAddress> replyTo;
    // The Date header, else the internal date, else the time of fetching.
    std::chrono::system_clock::time_point date;
    std::optional<std::string> messageId;
    std::optional<std::string> inReplyTo;
    // The References ids in order, each in angle brackets.
    std::vector<std::string> references;
    // RFC822.SIZE; 0 when not reported.
    std::int64_t size = 0;
    bool hasAttachments = false;
    // From the body structure, without their bytes.
    std::vector<GmailMapping::AttachmentInfo> attachments;
    std::optional<std::string> listUnsubscribe;
    std::optional<std::string> listUnsubscribePost;

    friend bool operator==(const IMAPHeader&, const IMAPHeader&) = default;
};

struct IMAPBody {
    // The plain-text body, or text made from the HTML when that is blank; else empty.
    std::string text;
    std::optional<std::string> html;
    // With their bytes.
    std::vector<GmailMapping::AttachmentInfo> attachments;
    // The message could not be decoded (its MIME tree is too deep or too wide, or does not
    // parse): text, HTML and attachments are empty.
    bool undecodable = false;

    friend bool operator==(const IMAPBody&, const IMAPBody&) = default;
};

enum class IMAPIdleEvent {
    // The server reported new, expunged or changed messages in the idled folder.
    changed,
    // The server said BYE or the connection broke: the last event of the session.
    closed,
};

// The events of one IDLE session, in order. Destroying the stream ends the session.
class IMAPIdleEvents {
public:
    virtual ~IMAPIdleEvents() = default;
    // Blocks for the next event; nothing once the stream has finished or `stop` was requested.
    virtual std::optional<IMAPIdleEvent> next(std::stop_token stop) = 0;
};

// One IMAP connection. Every call but the three capability reads blocks on the network and runs on
// a worker thread; calls on one client are serialised by the client. Every failure is thrown as a
// MailServerError. A requested stop ends a blocked call with CancellationError.
//
// Folder paths, as arguments and in results, are server paths (modified UTF-7, the server's
// delimiter). The UID operations act on the folder selected last.
class IMAPClient {
public:
    struct CopyUID {
        std::uint32_t uidValidity = 0;
        std::uint32_t uid = 0;

        friend bool operator==(const CopyUID&, const CopyUID&) = default;
    };

    virtual ~IMAPClient() = default;

    // Opens the connection and logs in; nothing else may be called before it succeeds.
    virtual void connect(const MailCredentials& credentials, std::stop_token stop = {}) = 0;
    // Ends every IDLE session, logs out and closes; never fails. Any thread: it interrupts a
    // call that is waiting for the server.
    virtual void disconnect() noexcept = 0;

    virtual bool supportsCondStore() const = 0;
    virtual bool supportsQResync() const = 0;
    virtual bool supportsMove() const = 0;

    virtual std::vector<IMAPFolder> listFolders(std::stop_token stop = {}) = 0;
    virtual IMAPSelection select(const std::string& path, bool condStore, std::stop_token stop = {}) = 0;
    virtual IMAPResync selectResync(
        const std::string& path, std::uint32_t uidValidity, std::uint64_t modSeq, std::stop_token stop = {})
        = 0;
    // Ascending.
    virtual std::vector<std::uint32_t> allUIDs(std::stop_token stop = {}) = 0;
    virtual std::vector<IMAPHeader> headers(const std::vector<std::uint32_t>& uids, std::stop_token stop = {}) = 0;
    virtual std::map<std::uint32_t, IMAPFlags> flags(
        const std::vector<std::uint32_t>& uids, std::optional<std::uint64_t> changedSince, std::stop_token stop = {})
        = 0;
    // Never sets \Seen.
    virtual IMAPBody body(std::uint32_t uid, std::stop_token stop = {}) = 0;
    // Sets or clears each flag given; leaves the others.
    virtual void store(std::uint32_t uid, std::optional<bool> seen, std::optional<bool> flagged,
        std::optional<bool> answered, std::stop_token stop = {})
        = 0;
    virtual void append(const std::string& path, const Bytes& message, bool seen, std::stop_token stop = {}) = 0;
    // Marked seen and draft.
    virtual void appendDraft(const std::string& path, const Bytes& message, std::stop_token stop = {}) = 0;
    // Flags \Deleted and expunges exactly these UIDs; needs UIDPLUS.
    virtual void remove(const std::vector<std::uint32_t>& uids, std::stop_token stop = {}) = 0;
    // The UIDVALIDITY and UID the message got in the destination, when the server said.
    virtual std::optional<CopyUID> move(std::uint32_t uid, const std::string& destination, std::stop_token stop = {})
        = 0;
    virtual void createFolder(const std::string& path, std::stop_token stop = {}) = 0;
    virtual void renameFolder(const std::string& from, const std::string& to, std::stop_token stop = {}) = 0;
    virtual void deleteFolder(const std::string& path, std::stop_token stop = {}) = 0;
    // UIDs whose Message-ID header matches the value as given, ascending.
    virtual std::vector<std::uint32_t> search(const std::string& messageIdHeader, std::stop_token stop = {}) = 0;
    // Starts IDLE on the folder over a connection of its own.
    virtual std::unique_ptr<IMAPIdleEvents> idle(const std::string& path, std::stop_token stop = {}) = 0;
};

}  // namespace corvane
