#pragma once

#include "Storage/MailStore.h"

#include <cstdint>
#include <string>

namespace corvane {

class Connection;

// The sender policy checked against the stored account and its identities.
class SenderPolicyStore {
public:
    explicit SenderPolicyStore(MailStore store);

    // Throws SenderPolicy::SenderError unless the address is a sender address of the stored
    // account; an account that does not exist fails the same way.
    void verifySender(const std::string& address, std::int64_t accountId) const;
    static void verifySender(Connection& db, const std::string& address, std::int64_t accountId);

private:
    MailStore store_;
};

}  // namespace corvane
