#pragma once

#include "CoreModel/BodyState.h"
#include "CoreModel/EmailAddress.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corvane {

// One stored message (table message). The screener state column is not carried: inserts
// leave it NULL and updates keep what the screener wrote.
struct Message {
    std::optional<std::int64_t> id;
    std::int64_t accountId = 0;
    // Cleared by the database when the thread row is deleted.
    std::optional<std::int64_t> threadId;
    // Unique within the account; for IMAP the UIDVALIDITY, the UID and the folder path joined by ":".
    std::string remoteId;
    std::optional<std::string> messageIdHeader;
    std::optional<std::string> inReplyTo;
    // The References header's message ids as one text.
    std::optional<std::string> references;
    std::string subject;
    std::optional<std::string> fromName;
    std::string fromAddr;
    std::vector<EmailAddress> to;
    std::vector<EmailAddress> cc;
    std::vector<EmailAddress> bcc;
    std::vector<EmailAddress> replyTo;
    std::chrono::system_clock::time_point date;
    std::string snippet;
    // As the provider reports it; 0 when it reports none.
    std::int64_t size = 0;
    bool isSeen = false;
    bool isFlagged = false;
    bool isAnswered = false;
    bool isDraft = false;
    bool hasAttachments = false;
    std::optional<std::string> listUnsubscribe;
    std::optional<std::string> listUnsubscribePost;
    // authResults, spamScore and phishingFlags are carried and stored but nothing sets them.
    std::optional<std::string> authResults;
    std::optional<double> spamScore;
    std::optional<std::string> phishingFlags;
    BodyState bodyState = BodyState::none;
    // Blob keys of the plain-text and HTML bodies.
    std::optional<std::string> bodyBlob;
    std::optional<std::string> category;
    std::optional<std::string> htmlBlob;
    std::optional<std::chrono::system_clock::time_point> snoozedUntil;
    // Absent until the message is in the search index.
    std::optional<std::chrono::system_clock::time_point> indexedAt;

    // The sender's name when present and not empty (untrimmed), otherwise the address.
    std::string senderDisplay() const;

    friend bool operator==(const Message&, const Message&) = default;
};

}  // namespace corvane
