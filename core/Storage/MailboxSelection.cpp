/*
 * Gives typed access to the payload a selection carries, and hashes a selection from its kind and
 * whatever those two accessors return.
 */
#include "Storage/MailboxSelection.h"

#include <functional>

namespace corvane {

std::optional<std::int64_t> MailboxSelection::mailboxId() const
{
    // Testing the kind first keeps std::get from throwing on a payload of another type.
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
    const auto mix = [&seed](std::size_t value) { seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); };
    // A mailbox and a favorite with the same id differ only by the kind's seed.
    if (const auto id = selection.mailboxId()) {
        mix(std::hash<std::int64_t>{}(*id));
    } else if (const auto address = selection.contactAddress()) {
        mix(std::hash<std::string>{}(*address));
    }
    return seed;
}
