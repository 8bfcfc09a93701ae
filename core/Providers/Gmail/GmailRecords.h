#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The records of the Gmail API's JSON answers, read only. Member names are the API's keys. A
// required member that is missing, null or of another type makes the whole answer unreadable;
// an optional one that is missing or null is absent, and one of another type is unreadable too.
// Members the API sends beyond these are ignored. History ids and times stay text, as sent.
namespace corvane {

struct GmailProfile {
    std::string emailAddress;
    std::string historyId;
};

struct GmailLabel {
    std::string id;
    // User labels nest with "/".
    std::string name;
    // "user" for the user's own labels.
    std::optional<std::string> type;
    // "labelHide" for a label the user has hidden.
    std::optional<std::string> labelListVisibility;
    std::optional<std::int64_t> messagesUnread;

    friend bool operator==(const GmailLabel&, const GmailLabel&) = default;
};

struct GmailMessageRef {
    std::string id;
    std::optional<std::string> threadId;

    friend bool operator==(const GmailMessageRef&, const GmailMessageRef&) = default;
};

struct GmailHeader {
    std::string name;
    std::string value;

    friend bool operator==(const GmailHeader&, const GmailHeader&) = default;
};

// A part's body, and the whole answer of an attachment request.
struct GmailBody {
    // Where the bytes are when `data` does not carry them.
    std::optional<std::string> attachmentId;
    std::optional<std::int64_t> size;
    // Base64url, its "=" fill possibly missing.
    std::optional<std::string> data;

    friend bool operator==(const GmailBody&, const GmailBody&) = default;
};

// One node of a message's MIME tree; the root's headers are the message's.
struct GmailPart {
    // A part read from an answer keeps its first this many header entries; real mail has tens.
    static constexpr std::size_t mostHeaderEntries = 500;

    std::optional<std::string> partId;
    std::optional<std::string> mimeType;
    std::optional<std::string> filename;
    std::optional<std::vector<GmailHeader>> headers;
    std::optional<GmailBody> body;
    std::optional<std::vector<GmailPart>> parts;

    // The value of the first header of that name, compared without regard to case.
    std::optional<std::string> header(std::string_view name) const;

    friend bool operator==(const GmailPart&, const GmailPart&) = default;
};

struct GmailMessage {
    std::string id;
    std::string threadId;
    std::optional<std::vector<std::string>> labelIds;
    // May hold HTML character references.
    std::optional<std::string> snippet;
    std::optional<std::string> historyId;
    // Milliseconds since 1970 in decimal digits.
    std::optional<std::string> internalDate;
    std::optional<std::int64_t> sizeEstimate;
    std::optional<GmailPart> payload;

    friend bool operator==(const GmailMessage&, const GmailMessage&) = default;
};

struct GmailHistoryRecord {
    struct MessageChange {
        GmailMessageRef message;
    };

    std::string id;
    std::optional<std::vector<MessageChange>> messagesAdded;
    std::optional<std::vector<MessageChange>> messagesDeleted;
    std::optional<std::vector<MessageChange>> labelsAdded;
    std::optional<std::vector<MessageChange>> labelsRemoved;
};

struct GmailHistoryPage {
    std::optional<std::vector<GmailHistoryRecord>> history;
    std::optional<std::string> nextPageToken;
    // The mailbox's current history id.
    std::string historyId;
};

struct GmailSendAs {
    std::string sendAsEmail;
    std::optional<std::string> displayName;
    std::optional<bool> isDefault;
    std::optional<bool> isPrimary;
    std::optional<std::string> verificationStatus;

    friend bool operator==(const GmailSendAs&, const GmailSendAs&) = default;
};

// The answer of draft creation and update.
struct GmailDraftRef {
    std::string id;
};

// The answers of the three list requests.
struct GmailLabelList {
    std::optional<std::vector<GmailLabel>> labels;
};

struct GmailMessageList {
    std::optional<std::vector<GmailMessageRef>> messages;
    std::optional<std::string> nextPageToken;
};

struct GmailSendAsList {
    std::optional<std::vector<GmailSendAs>> sendAs;
};

// Google's error object, as far as a failed answer is read for its reason.
struct GmailErrorEnvelope {
    struct Inner {
        struct Item {
            std::optional<std::string> reason;
        };
        std::optional<std::vector<Item>> errors;
        std::optional<std::string> status;
    };
    std::optional<Inner> error;
};

// The body of an answer read as one of the records above; nothing when it is not JSON or not
// that record. Defined for each record of this file.
template <class Record>
std::optional<Record> readGmailRecord(std::string_view body);

}  // namespace corvane
