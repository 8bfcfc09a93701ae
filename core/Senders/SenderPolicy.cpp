/*
 * Decides which identity a message is sent from and who receives a reply, working only on the
 * accounts, identities and messages passed in. Address comparisons go through normalize, while
 * results carry the addresses as stored. The set built by addresses() is what verify checks
 * against, and it has the normalised form replyRecipients expects for its `own` argument. Where an
 * account has no identities, both identity choosers fall back to identityFrom.
 */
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

// The base class is initialised before the members, so describe reads the address before std::move
// empties it.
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
    // The account's own address is added even when no identity carries it, so the result always
    // has at least one entry. The set merges it with an identity of the same normalised address.
    result.insert(normalize(account.email));
    return result;
}

void SenderPolicy::verify(const std::string& address, const Account& account, const std::vector<Identity>& identities)
{
    // An account without an id is refused outright, even for its own address, which addresses()
    // would still contain.
    if (!account.id) {
        throw SenderError::notAnIdentityOfAccount(address, -1);
    }
    if (!addresses(account, identities).contains(normalize(address))) {
        throw SenderError::notAnIdentityOfAccount(address, *account.id);
    }
}

// The account id is a separate parameter because the one in Account is optional. The result has no
// id of its own, since it corresponds to no stored identity.
Identity SenderPolicy::identityFrom(const Account& account, std::int64_t accountId)
{
    return Identity{
        .id = std::nullopt,
        .accountId = accountId,
        .email = account.email,
        .name = account.displayName,
        .signatureId = std::nullopt,
        .isDefault = true,
        .source = IdentitySource::provider,
    };
}

Identity SenderPolicy::replyIdentity(
    const Message& parent, const Account& account, const std::vector<Identity>& identities)
{
    // Candidates are picked by the parent's account id, not by `account`. The pointers refer into
    // `identities`, which outlives them here, and the chosen identity is returned as a copy.
    std::vector<const Identity*> candidates;
    for (const Identity& identity : identities) {
        if (identity.accountId == parent.accountId) {
            candidates.push_back(&identity);
        }
    }
    if (candidates.empty()) {
        return identityFrom(account, parent.accountId);
    }
    // Expects an address that is already normalised. If several candidates share it, the first in
    // list order wins.
    const auto withAddress = [&](const std::string& normalized) -> const Identity* {
        for (const Identity* identity : candidates) {
            if (normalize(identity->email) == normalized) {
                return identity;
            }
        }
        return nullptr;
    };
    if (const Identity* sender = withAddress(normalize(parent.fromAddr))) {
        return *sender;
    }
    // The outer loops run over recipients, not identities, so the parent's order decides. With
    // identities A, B and a To list of B, A, the reply starts from B.
    for (const auto* list : {&parent.to, &parent.cc}) {
        for (const EmailAddress& recipient : *list) {
            if (const Identity* match = withAddress(normalize(recipient.address))) {
                return *match;
            }
        }
    }
    for (const Identity* identity : candidates) {
        if (identity->isDefault) {
            return *identity;
        }
    }
    // Reached only when no candidate is marked as default: the identity with the account's own
    // address comes next, then simply the first.
    if (const Identity* own = withAddress(normalize(account.email))) {
        return *own;
    }
    return *candidates.front();
}

std::optional<Identity> SenderPolicy::newMessageIdentity(std::optional<std::int64_t> preferredAccountId,
    const std::vector<Account>& accounts, const std::vector<Identity>& identities)
{
    // The first active account is remembered while the search goes on, because the preferred one
    // may come later. With account 1 inactive and 2 and 3 active, preferring 3 gives 3, but
    // preferring 1 gives 2.
    const Account* chosen = nullptr;
    for (const Account& account : accounts) {
        if (account.status != AccountStatus::active) {
            continue;
        }
        if (account.id == preferredAccountId) {
            chosen = &account;
            break;
        }
        if (!chosen) {
            chosen = &account;
        }
    }
    if (!chosen || !chosen->id) {
        return std::nullopt;
    }
    // The same pattern as for accounts: a default identity ends the search at once, and the first
    // match is kept in case none is marked.
    const Identity* first = nullptr;
    for (const Identity& identity : identities) {
        if (identity.accountId != *chosen->id) {
            continue;
        }
        if (identity.isDefault) {
            return identity;
        }
        if (!first) {
            first = &identity;
        }
    }
    return first ? *first : identityFrom(*chosen, *chosen->id);
}

SenderPolicy::Recipients SenderPolicy::replyRecipients(
    const Message& parent, bool all, const std::set<std::string>& own)
{
    // A reply to the user's own message goes to the people it was sent to, and its Reply-To is
    // ignored.
    const bool fromMe = own.contains(normalize(parent.fromAddr));
    std::vector<EmailAddress> primary;
    if (fromMe) {
        primary = parent.to;
    } else if (!parent.replyTo.empty()) {
        primary = parent.replyTo;
    } else {
        primary = {EmailAddress{.name = parent.fromName, .address = parent.fromAddr}};
    }

    // One set across both lists, so an address stands once, where it first appears.
    std::set<std::string> taken;
    // The order of the conditions matters: `taken.insert` comes last, so an own address that is
    // dropped is not recorded as taken. Otherwise the second pass over `primary` below, which
    // allows own addresses, would find them taken and still return nothing. Entries with a blank
    // address are skipped too.
    const auto unique = [&](const std::vector<EmailAddress>& list, bool dropOwn) {
        std::vector<EmailAddress> kept;
        for (const EmailAddress& entry : list) {
            const std::string address = normalize(entry.address);
            if (address.empty() || (dropOwn && own.contains(address)) || !taken.insert(address).second) {
                continue;
            }
            kept.push_back(entry);
        }
        return kept;
    };

    Recipients result;
    // When the user wrote the parent, own addresses stay in To, because the user had put them
    // there.
    result.to = unique(primary, !fromMe);
    if (result.to.empty()) {
        // Replying to mail that involves only the user still needs a recipient.
        result.to = unique(primary, false);
    }
    if (!all) {
        return result;
    }
    // For the user's own message, To was already built from the parent's To list, so there is
    // nothing to add.
    if (!fromMe) {
        std::vector<EmailAddress> others = unique(parent.to, true);
        result.to.insert(result.to.end(), others.begin(), others.end());
    }
    // Sharing `taken` keeps Cc free of anyone already in To. For a parent from A to me and B, with
    // Cc B and C, reply-all gives To A, B and Cc C.
    result.cc = unique(parent.cc, true);
    return result;
}

std::optional<SenderPolicy::Warning> SenderPolicy::warning(
    const Identity& selected, const std::optional<Identity>& expected)
{
    if (!expected) {
        return std::nullopt;
    }
    // Accounts are compared first because two accounts may hold identities with the same address,
    // which the address check alone would let pass.
    if (selected.accountId != expected->accountId) {
        return Warning{Warning::Case::otherAccount, expected->email};
    }
    if (normalize(selected.email) != normalize(expected->email)) {
        return Warning{Warning::Case::otherAddress, expected->email};
    }
    return std::nullopt;
}

}  // namespace corvane
