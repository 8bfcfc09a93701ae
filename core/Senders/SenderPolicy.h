#pragma once

#include "CoreModel/Account.h"
#include "CoreModel/Identity.h"

#include <cstdint>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// Whether an address may be the From of an account. Pure functions; addresses are compared
// normalised (see normalize), so letter case and surrounding blanks never matter.
struct SenderPolicy {
    // The address is not a sender address of the account. It carries no user text; callers
    // classify it.
    class SenderError : public std::runtime_error {
    public:
        enum class Case { notAnIdentityOfAccount };

        // `address` as the caller passed it, not normalised; -1 for an account without id.
        static SenderError notAnIdentityOfAccount(std::string address, std::int64_t accountId);

        Case kind() const noexcept { return kind_; }
        const std::string& address() const noexcept { return address_; }
        std::int64_t accountId() const noexcept { return accountId_; }

        friend bool operator==(const SenderError& lhs, const SenderError& rhs) noexcept
        {
            return lhs.kind_ == rhs.kind_ && lhs.address_ == rhs.address_ && lhs.accountId_ == rhs.accountId_;
        }

    private:
        SenderError(Case kind, std::string address, std::int64_t accountId);

        Case kind_;
        std::string address_;
        std::int64_t accountId_;
    };

    // White space and line breaks removed at both ends, then the full Unicode lower-case
    // mapping. Nothing else: "+" tags and dots stay.
    static std::string normalize(std::string_view address);

    // The normalised addresses of the account's identities (none for an account without id)
    // and of the account itself.
    static std::set<std::string> addresses(const Account& account, const std::vector<Identity>& identities);

    // Throws SenderError unless the address is one of addresses(account, identities).
    static void verify(const std::string& address, const Account& account, const std::vector<Identity>& identities);
};

}  // namespace corvane
