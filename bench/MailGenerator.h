#pragma once

#include "CoreModel/Account.h"
#include "CoreModel/Mailbox.h"
#include "Storage/RemoteMessage.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <random>
#include <string>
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

}  // namespace corvane::bench
