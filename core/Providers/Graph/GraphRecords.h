#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The records of Microsoft Graph's JSON answers, read only. Member names are Graph's property
// names. A required member that is missing, null or of another type makes the whole answer
// unreadable; an optional one that is missing or null is absent, and one of another type is
// unreadable too. Members Graph sends beyond these ("@odata.type"…) are ignored. Date-times stay
// text, as sent; the mapping reads them.
namespace corvane {

struct GraphUser {
    std::optional<std::string> id;
    std::optional<std::string> displayName;
    // May be empty.
    std::optional<std::string> mail;
    std::optional<std::string> userPrincipalName;
    // With their address-type prefix ("SMTP:", "smtp:"), as sent.
    std::optional<std::vector<std::string>> proxyAddresses;

    // `mail` unless it is absent or empty, else `userPrincipalName` as it is.
    std::optional<std::string> primaryAddress() const;
};

struct GraphFolder {
    // Immutable.
    std::string id;
    std::string displayName;
    // For a top-level folder the mailbox's root, which the folder list does not hold.
    std::optional<std::string> parentFolderId;
    std::optional<std::int64_t> childFolderCount;
    std::optional<bool> isHidden;

    friend bool operator==(const GraphFolder&, const GraphFolder&) = default;
};

struct GraphEmailAddress {
    std::optional<std::string> name;
    std::optional<std::string> address;

    friend bool operator==(const GraphEmailAddress&, const GraphEmailAddress&) = default;
};

struct GraphRecipient {
    GraphEmailAddress emailAddress;

    friend bool operator==(const GraphRecipient&, const GraphRecipient&) = default;
};

struct GraphFlag {
    // "flagged", "notFlagged" or "complete".
    std::optional<std::string> flagStatus;

    friend bool operator==(const GraphFlag&, const GraphFlag&) = default;
};

struct GraphBody {
    // "html" or "text".
    std::optional<std::string> contentType;
    std::optional<std::string> content;

    friend bool operator==(const GraphBody&, const GraphBody&) = default;
};

struct GraphHeader {
    std::string name;
    std::string value;

    friend bool operator==(const GraphHeader&, const GraphHeader&) = default;
};

struct GraphMessage {
    // Present on a delta entry for a message that left the folder; its reason is never read.
    struct Removed {
        std::optional<std::string> reason;

        friend bool operator==(const Removed&, const Removed&) = default;
    };

    // Immutable; on removed delta entries too.
    std::string id;
    std::optional<std::string> conversationId;
    std::optional<std::string> internetMessageId;
    std::optional<std::string> subject;
    std::optional<GraphRecipient> from;
    std::optional<std::vector<GraphRecipient>> toRecipients;
    std::optional<std::vector<GraphRecipient>> ccRecipients;
    std::optional<std::vector<GraphRecipient>> bccRecipients;
    std::optional<std::vector<GraphRecipient>> replyTo;
    // ISO 8601 in UTC.
    std::optional<std::string> receivedDateTime;
    std::optional<std::string> sentDateTime;
    std::optional<bool> isRead;
    std::optional<bool> isDraft;
    std::optional<GraphFlag> flag;
    std::optional<bool> hasAttachments;
    std::optional<std::string> bodyPreview;
    std::optional<std::string> parentFolderId;
    // Names of Outlook categories.
    std::optional<std::vector<std::string>> categories;
    // Only in the body fetch.
    std::optional<GraphBody> body;
    std::optional<std::vector<GraphHeader>> internetMessageHeaders;
    // The key "@removed".
    std::optional<Removed> removed;

    friend bool operator==(const GraphMessage&, const GraphMessage&) = default;
};

struct GraphAttachment {
    std::string id;
    std::optional<std::string> name;
    std::optional<std::string> contentType;
    std::optional<std::int64_t> size;
    std::optional<bool> isInline;
    // As Graph sends it; only file attachments have one.
    std::optional<std::string> contentId;

    friend bool operator==(const GraphAttachment&, const GraphAttachment&) = default;
};

// An Outlook master category; its name is what a message's "categories" hold.
struct GraphCategory {
    std::string displayName;
    // Graph's preset colour name; not shown.
    std::optional<std::string> color;

    friend bool operator==(const GraphCategory&, const GraphCategory&) = default;
};

// One page of a folder's message delta: a page with a next link is followed by another; the last
// carries the delta link the next sync of the folder starts from. Absolute URLs, as sent.
struct GraphDeltaPage {
    std::vector<GraphMessage> messages;
    std::optional<std::string> nextLink;
    std::optional<std::string> deltaLink;
};

// A list answer: "value" and "@odata.nextLink".
template <class Element>
struct GraphListPage {
    std::vector<Element> value;
    std::optional<std::string> nextLink;
};

// An answer that is read for its "id" alone.
struct GraphRef {
    std::string id;
};

// The answer of an upload session's creation.
struct GraphUploadSession {
    std::string uploadUrl;
};

// Graph's error body, as far as a failed answer is read for its code.
struct GraphErrorEnvelope {
    struct Inner {
        std::optional<std::string> code;
    };
    std::optional<Inner> error;
};

// The body of an answer read as one of the records above; nothing when it is not JSON or not
// that record. Defined for each record of this file.
template <class Record>
std::optional<Record> readGraphRecord(std::string_view body);

}  // namespace corvane
