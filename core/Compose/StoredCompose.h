#pragma once

#include "Compose/ComposeServices.h"
#include "Storage/MailStore.h"

namespace corvane {

// The compose session's store: the draft, send, signature and identity stores of one MailStore.
class StoredCompose final : public ComposeStore {
public:
    explicit StoredCompose(MailStore store);

    std::optional<Draft> draft(std::int64_t id) override;
    std::vector<Account> accounts() override;
    std::vector<Identity> allIdentities() override;
    std::optional<Message> message(std::int64_t id) override;
    std::string signature(std::int64_t accountId) override;
    Draft updateDraft(Draft draft, bool upload) override;
    void discardDraft(std::int64_t id) override;
    // Answers before it returns.
    void sendDraft(std::int64_t id, double delay, std::optional<std::chrono::system_clock::time_point> scheduledAt,
        std::optional<double> followUpAfter, std::chrono::system_clock::time_point now, SendAnswer answer) override;

private:
    MailStore store_;
};

}  // namespace corvane
