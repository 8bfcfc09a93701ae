#pragma once

#include "CoreModel/Account.h"
#include "CoreModel/AccountKind.h"
#include "CoreModel/Identity.h"
#include "CoreModel/Mailbox.h"
#include "CoreModel/ServerConfig.h"
#include "Storage/MailStore.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

class Connection;

// Accounts and mailboxes as the user sets them up.
class AccountStore {
public:
    explicit AccountStore(MailStore store);

    Account save(Account account) const;
    Mailbox save(Mailbox mailbox) const;
    // Rows that hang on the account go through the schema's cascades; an unknown id is no error.
    // Nothing of the removed mail stays readable in the database's files: the write zeroes what
    // it frees and merges the search index, then the file is rebuilt and the log truncated, which
    // takes time in proportion to the size of the database.
    void deleteAccount(std::int64_t id) const;

    // The pieces of an account's setup, run inside the caller's write so that a setup is stored
    // whole or not at all.
    //
    // The account of that kind whose address equals `email` in Unicode lower case, the form the
    // keychain names its items by: two addresses that name one keychain item are one account.
    static std::optional<Account> account(Connection& db, AccountKind kind, std::string_view email);
    // One past the largest sort position, 0 without accounts: a new account comes last.
    static std::int64_t nextSortOrder(Connection& db);
    // Inserts an account without an id (filling it in), updates one with an id.
    static void save(Connection& db, Account& account);
    // Inserts or replaces the account's one row.
    static void saveServerConfig(Connection& db, const ServerConfig& config);
    // Replaces the account's provider identities; manual ones stay, and a given identity whose
    // address the account already has (any case) is dropped.
    static void replaceProviderIdentities(
        Connection& db, std::int64_t accountId, const std::vector<Identity>& identities);
    // Forgets the account's stored problem; an account in the error state becomes active.
    static void clearProblem(Connection& db, std::int64_t accountId);
    // The setting row that holds the account's problem.
    static std::string problemKey(std::int64_t accountId);

private:
    MailStore store_;
};

}  // namespace corvane
