#pragma once

#include "CoreModel/Account.h"
#include "CoreModel/EmailAddress.h"
#include "CoreModel/Identity.h"
#include "CoreModel/Message.h"

#include <cstdint>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// Which identity a new message or a reply starts from, whom a reply goes to, whether the chosen
// sender differs from the expected one, and whether an address may be the From of an account.
// Pure functions; addresses are compared normalised (see normalize), so letter case and
// surrounding blanks never matter.
struct SenderPolicy {
    // The chosen identity is not the expected one; carries the expected address as stored.
    struct Warning {
        enum class Case {
            // It belongs to another account.
            otherAccount,
            // Same account, another address.
            otherAddress,
        };
        Case kind;
        std::string expected;

        friend bool operator==(const Warning&, const Warning&) = default;
    };

    struct Recipients {
        std::vector<EmailAddress> to;
        std::vector<EmailAddress> cc;

        friend bool operator==(const Recipients&, const Recipients&) = default;
    };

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

    // The identity a reply to `parent` (of `account`) starts from: the own identity the parent was
    // sent from, else the one the parent's To and then Cc list names first (recipient order
    // decides), else the account's default. Never nothing: an account without identities gives
    // identityFrom(account).
    static Identity replyIdentity(
        const Message& parent, const Account& account, const std::vector<Identity>& identities);
    // The identity of a new message: the preferred account if it is active, else the first active
    // one; its default identity, else its first, else one made from the account. Nothing when no
    // account is active or the chosen one has no id.
    static std::optional<Identity> newMessageIdentity(std::optional<std::int64_t> preferredAccountId,
        const std::vector<Account>& accounts, const std::vector<Identity>& identities);
    // To and Cc of a reply (all false) or reply-all to `parent`. `own` holds the user's normalised
    // addresses, which are left out unless nothing else would remain; no address stands twice
    // across both lists, and entries keep their name and address as stored.
    static Recipients replyRecipients(const Message& parent, bool all, const std::set<std::string>& own);
    // Nothing when there is no expected identity or the chosen one is it (names and defaults
    // are not compared); another account is reported before another address.
    static std::optional<Warning> warning(const Identity& selected, const std::optional<Identity>& expected);

    // The stand-in identity of an account without identity rows: default, from the provider,
    // never stored.
    static Identity identityFrom(const Account& account, std::int64_t accountId);
};

}  // namespace corvane
