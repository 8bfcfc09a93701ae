#include "Senders/SenderPolicy.h"

#include "Storage/SenderAddress.h"

#include <utility>

namespace corvane {

namespace {

std::string describe(const std::string& address, std::int64_t accountId)
{
    return "SenderPolicy.SenderError.notAnIdentityOfAccount(address: " + address
        + ", accountId: " + std::to_string(accountId) + ")";
}

}  // namespace

SenderPolicy::SenderError::SenderError(Case kind, std::string address, std::int64_t accountId)
    : std::runtime_error(describe(address, accountId))
    , kind_(kind)
    , address_(std::move(address))
    , accountId_(accountId)
{
}

SenderPolicy::SenderError SenderPolicy::SenderError::notAnIdentityOfAccount(std::string address, std::int64_t accountId)
{
    return SenderError(Case::notAnIdentityOfAccount, std::move(address), accountId);
}

std::string SenderPolicy::normalize(std::string_view address)
{
    return SenderAddress::normalized(address);
}

std::set<std::string> SenderPolicy::addresses(const Account& account, const std::vector<Identity>& identities)
{
    std::set<std::string> result;
    if (account.id) {
        for (const Identity& identity : identities) {
            if (identity.accountId == *account.id) {
                result.insert(normalize(identity.email));
            }
        }
    }
    result.insert(normalize(account.email));
    return result;
}

void SenderPolicy::verify(const std::string& address, const Account& account, const std::vector<Identity>& identities)
{
    if (!account.id) {
        throw SenderError::notAnIdentityOfAccount(address, -1);
    }
    if (!addresses(account, identities).contains(normalize(address))) {
        throw SenderError::notAnIdentityOfAccount(address, *account.id);
    }
}

}  // namespace corvane
