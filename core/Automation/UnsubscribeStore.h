#pragma once

#include "Automation/ListUnsubscribe.h"
#include "Automation/UnsubscribeRequest.h"
#include "CoreModel/Identity.h"
#include "CoreModel/Message.h"
#include "Storage/MailStore.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corvane {

// The stored side of leaving mailing lists: each message's raw List-Unsubscribe values, the log of
// every unsubscribe the user made, and the unsubscribe mail queued as an ordinary send. Each
// operation is one transaction that changes nothing when it throws.
class UnsubscribeStore {
public:
    using TimePoint = std::chrono::system_clock::time_point;

    explicit UnsubscribeStore(MailStore store);

    // Stores both values; with no header nothing is written and the stored values stay.
    void setListUnsubscribe(std::int64_t messageId, const std::optional<std::string>& header,
        const std::optional<std::string>& post) const;
    // Empty for a message that does not exist.
    ListUnsubscribe listUnsubscribe(std::int64_t messageId) const;

    // `target` is the host posted to or opened, or the address written to.
    void recordUnsubscribe(std::int64_t accountId, const std::string& sender, ListUnsubscribe::Method method,
        const std::string& target, TimePoint now) const;
    // The latest unsubscribe from the sender, compared without regard to letter case.
    std::optional<TimePoint> unsubscribedAt(const std::string& sender) const;

    // Builds the unsubscribe mail of the message's mailto method, queues it as a send of the
    // message's account and logs it, in one write: a failing log leaves no queued mail, so a retry
    // never sends the list a second one. Returns the queued row's id. Throws UnsubscribeError
    // notAvailable (no such message, no mail method, nothing queued) or noSender (no identity),
    // SenderPolicy::SenderError from the queue's From check, and database errors.
    std::int64_t queueUnsubscribeMail(std::int64_t messageId, TimePoint now) const;

    // The confirmation for the mail method (when the account has an identity to send from), else
    // for the web page; nothing when neither applies. A failed identity read counts as none.
    static std::optional<UnsubscribeRequest> fallbackRequest(
        const Message& message, const ListUnsubscribe& options, const MailStore& store);

    // The address the list mail was delivered to, else the default identity, else the first;
    // `identities` in the store's order (default first, then by address).
    static std::optional<Identity> sendingIdentity(const Message& message, const std::vector<Identity>& identities);

private:
    MailStore store_;
};

}  // namespace corvane
