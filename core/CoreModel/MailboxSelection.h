#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace corvane {

// What the message list shows.
class MailboxSelection {
public:
    // In declaration order; the numbers feed the hash.
    enum class Kind {
        unifiedInbox = 0,
        mailbox = 1,
        attachments = 2,
        contact = 3,
        favorite = 4,
        snoozed = 5,
        scheduled = 6,
        screener = 7,
        flagged = 8,
        allDrafts = 9,
        allSent = 10,
    };

    static MailboxSelection unifiedInbox() { return MailboxSelection(Kind::unifiedInbox, {}); }
    static MailboxSelection mailbox(std::int64_t id) { return MailboxSelection(Kind::mailbox, id); }
    static MailboxSelection attachments() { return MailboxSelection(Kind::attachments, {}); }
    // Every message that the address sent or received.
    static MailboxSelection contact(std::string address) { return MailboxSelection(Kind::contact, std::move(address)); }
    static MailboxSelection favorite(std::int64_t id) { return MailboxSelection(Kind::favorite, id); }
    static MailboxSelection snoozed() { return MailboxSelection(Kind::snoozed, {}); }
    static MailboxSelection scheduled() { return MailboxSelection(Kind::scheduled, {}); }
    static MailboxSelection screener() { return MailboxSelection(Kind::screener, {}); }
    static MailboxSelection flagged() { return MailboxSelection(Kind::flagged, {}); }
    static MailboxSelection allDrafts() { return MailboxSelection(Kind::allDrafts, {}); }
    static MailboxSelection allSent() { return MailboxSelection(Kind::allSent, {}); }

    Kind kind() const noexcept { return kind_; }
    // The payload of mailbox and favorite; nothing for every other kind.
    std::optional<std::int64_t> mailboxId() const;
    // The payload of contact; nothing for every other kind.
    std::optional<std::string> contactAddress() const;

    // Same kind and equal payloads; addresses compare exactly, letter case included.
    friend bool operator==(const MailboxSelection&, const MailboxSelection&) = default;

private:
    using Payload = std::variant<std::monostate, std::int64_t, std::string>;

    MailboxSelection(Kind kind, Payload payload)
        : kind_(kind)
        , payload_(std::move(payload))
    {
    }

    Kind kind_;
    Payload payload_;
};

}  // namespace corvane

template <>
struct std::hash<corvane::MailboxSelection> {
    std::size_t operator()(const corvane::MailboxSelection& selection) const noexcept;
};
