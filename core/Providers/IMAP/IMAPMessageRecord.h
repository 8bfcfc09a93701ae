#pragma once

#include "CoreModel/Bytes.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace corvane {

// One FETCH response as the adapter read it from the library; a field is absent when the
// response did not carry it. A message may arrive split over several responses.
struct IMAPMessageRecord {
    struct Mailbox {
        std::optional<std::string> name;
        std::string address;

        friend bool operator==(const Mailbox&, const Mailbox&) = default;
    };

    // An ENVELOPE address entry: a mailbox, a group of mailboxes, or one the library could not read.
    struct AddressEntry {
        enum class Kind { mailbox, group, unparsable };
        Kind kind = Kind::mailbox;
        Mailbox mailbox;
        std::vector<Mailbox> members;

        friend bool operator==(const AddressEntry&, const AddressEntry&) = default;
    };

    // A leaf of the body structure.
    struct Part {
        // The IMAP section path, such as "1" or "1.2".
        std::string section;
        // "type/subtype", lower case.
        std::string contentType;
        std::optional<std::string> disposition;
        std::optional<std::string> transferEncoding;
        // The disposition's file name, else the type's name, with RFC 2231 pieces and charsets
        // undone; RFC 2047 words in it are still as written.
        std::optional<std::string> filename;
        std::optional<std::string> contentId;
        std::optional<std::int64_t> size;

        friend bool operator==(const Part&, const Part&) = default;
    };

    std::uint32_t sequenceNumber = 0;
    std::optional<std::uint32_t> uid;
    // Still RFC 2047 encoded.
    std::optional<std::string> subject;
    std::vector<AddressEntry> from;
    std::vector<AddressEntry> replyTo;
    std::vector<AddressEntry> to;
    std::vector<AddressEntry> cc;
    std::vector<AddressEntry> bcc;
    std::optional<std::chrono::system_clock::time_point> date;
    std::optional<std::chrono::system_clock::time_point> internalDate;
    std::optional<std::string> messageId;
    std::optional<std::string> inReplyTo;
    // Present only when the library parsed a References header itself.
    std::optional<std::vector<std::string>> references;
    // As sent: "\Seen", "$Junk" …
    std::vector<std::string> flags;
    std::vector<Part> parts;
    // From BODY[HEADER.FIELDS (…)]: names as the server sent them, values with their folding.
    std::optional<std::vector<std::pair<std::string, std::string>>> headerFields;
    std::optional<std::int64_t> size;

    friend bool operator==(const IMAPMessageRecord&, const IMAPMessageRecord&) = default;
};

// A message body decoded from its MIME structure.
struct IMAPDecodedMessage {
    struct Attachment {
        IMAPMessageRecord::Part part;
        std::optional<Bytes> data;

        friend bool operator==(const Attachment&, const Attachment&) = default;
    };

    std::optional<std::string> text;
    std::optional<std::string> html;
    std::vector<Attachment> attachments;
    // The MIME structure was refused or did not parse; nothing else is filled in.
    bool undecodable = false;
};

}  // namespace corvane
