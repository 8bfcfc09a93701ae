#pragma once

#include "CoreModel/Identity.h"
#include "Storage/MailStore.h"

#include <cstdint>
#include <string>
#include <vector>

namespace corvane {

class Connection;

// The stored identities, and the sender policy checked against the stored account and its
// identities.
class SenderPolicyStore {
public:
    explicit SenderPolicyStore(MailStore store);

    // Every identity, by account, default ones first within an account, then by address.
    std::vector<Identity> allIdentities() const;

    // Throws SenderPolicy::SenderError unless the address is a sender address of the stored
    // account; an account that does not exist fails the same way.
    void verifySender(const std::string& address, std::int64_t accountId) const;
    static void verifySender(Connection& db, const std::string& address, std::int64_t accountId);

private:
    MailStore store_;
};

}  // namespace corvane
