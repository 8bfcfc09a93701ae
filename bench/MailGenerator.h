#pragma once

#include "CoreModel/Account.h"
#include "CoreModel/Mailbox.h"
#include "Storage/RemoteMessage.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace corvane::bench {

// Realistic, reproducible mail for benchmarks: accented names, reply chains that thread,
// about 30 % unread, 5 % flagged and 10 % with attachments. The same seed gives the same mail.
class MailGenerator {
public:
    explicit MailGenerator(std::uint64_t seed);

    Account account(int index) const;
    // Inbox, sent, archive and trash, as an IMAP server lists them.
    std::vector<Mailbox> mailboxes(std::int64_t accountId) const;
    // The next message of the account; ids and dates grow with every call.
    RemoteMessage next(const Account& account);

private:
    struct Conversation {
        std::string subject;
        std::string rootMessageId;
        std::string references;
        std::string lastMessageId;
    };

    std::string pick(const std::vector<std::string>& words);
    std::string sentence(int minimumWords, int maximumWords);
    EmailAddress correspondent();
    bool chance(double probability);

    std::mt19937_64 random_;
    std::uint32_t nextUid_ = 1;
    std::chrono::system_clock::time_point clock_;
    // Per account address: replies stay within their account.
    std::map<std::string, std::vector<Conversation>> conversations_;
};

// The mail of `ingest`: `total` messages in batches of `batchSize`, the accounts taking turns by
// batch; apply(account, batch) for each.
template <class Apply>
void generateBatches(MailGenerator& generator, const std::vector<Account>& accounts, std::int64_t total,
    std::int64_t batchSize, Apply&& apply)
{
    std::int64_t made = 0;
    for (std::size_t batchIndex = 0; made < total; ++batchIndex) {
        const Account& account = accounts[batchIndex % accounts.size()];
        std::vector<RemoteMessage> batch;
        while (static_cast<std::int64_t>(batch.size()) < batchSize
            && made + static_cast<std::int64_t>(batch.size()) < total) {
            batch.push_back(generator.next(account));
        }
        made += static_cast<std::int64_t>(batch.size());
        apply(account, std::move(batch));
    }
}

}  // namespace corvane::bench
