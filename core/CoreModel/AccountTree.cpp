/*
 * Computes the std::hash of an AccountTree by folding the account's fields, the mailbox count and
 * then each mailbox's fields into one running seed. The operator at the end feeds a local
 * accumulator, whose add overloads first reduce enums, time points, optionals and plain values to
 * a std::size_t. The fields are the ones the defaulted equality compares, so equal trees give
 * equal hashes.
 */
#include "CoreModel/AccountTree.h"

#include "Platform/Hash.h"

#include <chrono>
#include <optional>
#include <string>
#include <type_traits>

namespace corvane {

namespace {

class HashCombiner {
public:
    template <class Value>
    HashCombiner& add(const Value& value)
    {
        std::size_t hash = 0;
        if constexpr (std::is_enum_v<Value>) {
            hash = std::hash<std::underlying_type_t<Value>>{}(static_cast<std::underlying_type_t<Value>>(value));
        } else if constexpr (std::is_same_v<Value, std::chrono::system_clock::time_point>) {
            // The C++20 standard library has no std::hash for time points, so the tick count is
            // hashed instead.
            hash = std::hash<std::chrono::system_clock::rep>{}(value.time_since_epoch().count());
        } else {
            hash = std::hash<Value>{}(value);
        }
        hashCombine(seed_, hash);
        return *this;
    }

    template <class Value>
    HashCombiner& add(const std::optional<Value>& value)
    {
        // Presence goes in before the value, so an absent id and an id of 0 feed different
        // sequences: false alone, against true and then 0.
        add(value.has_value());
        if (value) {
            add(*value);
        }
        return *this;
    }

    std::size_t value() const { return seed_; }

private:
    std::size_t seed_ = 0;
};

}  // namespace

}  // namespace corvane

std::size_t std::hash<corvane::AccountTree>::operator()(const corvane::AccountTree& tree) const noexcept
{
    corvane::HashCombiner hasher;
    const corvane::Account& account = tree.account;
    hasher.add(account.id)
        .add(account.kind)
        .add(account.email)
        .add(account.displayName)
        .add(account.color)
        .add(account.status)
        .add(account.aiMode)
        .add(account.aiProvider)
        .add(account.sortOrder)
        .add(account.createdAt);
    hasher.add(tree.mailboxes.size());
    for (const corvane::Mailbox& mailbox : tree.mailboxes) {
        hasher.add(mailbox.id)
            .add(mailbox.accountId)
            .add(mailbox.remoteId)
            .add(mailbox.name)
            .add(mailbox.path)
            .add(mailbox.role)
            .add(mailbox.isLabel)
            .add(mailbox.parentId)
            .add(mailbox.isFavorite)
            .add(mailbox.unreadCount)
            .add(mailbox.totalCount)
            .add(mailbox.sortOrder);
    }
    return hasher.value();
}
