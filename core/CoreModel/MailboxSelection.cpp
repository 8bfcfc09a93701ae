/*
 * Reads a selection's payload according to its kind, and hashes the selection through those same
 * accessors. The factories pair each kind with its payload type, which is what lets std::get
 * succeed after the kind check.
 */
#include "CoreModel/MailboxSelection.h"

#include "Platform/Hash.h"

#include <functional>

namespace corvane {

std::optional<std::int64_t> MailboxSelection::mailboxId() const
{
    if (kind_ == Kind::mailbox || kind_ == Kind::favorite) {
        return std::get<std::int64_t>(payload_);
    }
    return std::nullopt;
}

std::optional<std::string> MailboxSelection::contactAddress() const
{
    if (kind_ == Kind::contact) {
        return std::get<std::string>(payload_);
    }
    return std::nullopt;
}

}  // namespace corvane

std::size_t std::hash<corvane::MailboxSelection>::operator()(const corvane::MailboxSelection& selection) const noexcept
{
    // The kind's number first, then the payload when there is one.
    std::size_t seed = std::hash<int>{}(static_cast<int>(selection.kind()));
    // mailbox(5) and favorite(5) mix in the same payload 5; only the seed tells them apart, made
    // from kind 1 or kind 4.
    if (const auto id = selection.mailboxId()) {
        corvane::hashCombineValue<std::int64_t>(seed, *id);
    } else if (const auto address = selection.contactAddress()) {
        corvane::hashCombineValue<std::string>(seed, *address);
    }
    return seed;
}
