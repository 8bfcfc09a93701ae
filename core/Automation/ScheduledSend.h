#pragma once

#include "CoreModel/AccountKind.h"
#include "CoreModel/EmailAddress.h"
#include "CoreModel/ScheduledSendMode.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// Sending later: who holds a scheduled message until its time, and one scheduled message as the
// scheduled list shows it.
struct ScheduledSend {
    using Mode = ScheduledSendMode;

    // Where a scheduled message lives, which is also its identity.
    struct Source {
        enum class Kind {
            // A queued send (pending_op row id).
            queue,
            // A message the provider holds (outbox row id).
            provider,
        };
        Kind kind = Kind::queue;
        std::int64_t id = 0;

        static Source queued(std::int64_t opId) { return {Kind::queue, opId}; }
        static Source providerHeld(std::int64_t outboxId) { return {Kind::provider, outboxId}; }

        friend bool operator==(const Source&, const Source&) = default;
    };

    struct Item {
        Source source;
        std::int64_t accountId = 0;
        std::string subject;
        // To, then Cc, then Bcc.
        std::vector<EmailAddress> recipients;
        std::chrono::system_clock::time_point sendAt;
        Mode mode = Mode::local;
        // The queued send failed.
        bool failed = false;

        friend bool operator==(const Item&, const Item&) = default;
    };

    // What the outbox row of a provider-held message keeps of it (JSON in summary_json).
    struct ProviderSummary {
        std::string subject;
        std::vector<EmailAddress> recipients;
        std::optional<std::string> messageId;

        friend bool operator==(const ProviderSummary&, const ProviderSummary&) = default;
    };

    // Provider for Microsoft Graph accounts outside Microsoft's consumer mail domains (matched
    // by the domain's first label, so every country variant counts); local for every other one.
    static Mode mode(AccountKind kind, std::string_view email);
};

}  // namespace corvane
