#pragma once

#include "CoreModel/Attachment.h"
#include "CoreModel/Bytes.h"
#include "CoreModel/Message.h"
#include "Storage/MailStore.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corvane {

// What the reader shows of a message: bodies, attachment bytes, remote content allowances and
// privacy counts.
class ReaderStore {
public:
    enum class RemoteContentScope { address, domain };

    // The allow-list entries that speak for a sender: its address in full Unicode lower case, and
    // "@" with the text after its last "@" when that text is not empty.
    struct RemoteContentEntries {
        std::string address;
        std::optional<std::string> domain;
    };
    static RemoteContentEntries remoteContentEntries(const std::string& sender);

    explicit ReaderStore(MailStore store);

    // Nothing when the bytes are not stored (no key, or no file); an unreadable file throws.
    std::optional<Bytes> attachmentData(const Attachment& attachment) const;
    // Stores the bytes before taking the writer; the recorded size never shrinks.
    void saveAttachmentData(std::int64_t attachmentId, const Bytes& data) const;
    // Invalid UTF-8 becomes U+FFFD; nothing when no HTML body is stored.
    std::optional<std::string> htmlBody(const Message& message) const;
    // MessageListStore::attachments(db, messageId) in a read of its own.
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

private:
    MailStore store_;
};

}  // namespace corvane
