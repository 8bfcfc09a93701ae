#pragma once

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <tuple>

namespace corvane {

// What one account-setup window is for: which provider's app-password guidance it shows, and
// which existing account (if any) it asks the password of again. The empty target adds an
// account of any other provider. One window is open per distinct target.
struct AccountSetupTarget {
    enum class Guide { icloud, gmail };

    // A window value that is not a target's coding.
    class DecodingError : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    std::optional<Guide> guide;
    std::optional<std::int64_t> accountId;

    // A JSON object with "guide" ("icloud" or "gmail") and "accountId" (an integer), each only when
    // present; the empty target is {}.
    QByteArray encoded() const;
    // Missing and null fields are absent and unknown keys are ignored. Throws DecodingError for a
    // guide that is not a raw value, an account id that is not an integer, or no JSON object.
    static AccountSetupTarget decoded(const QByteArray& json);

    friend bool operator==(const AccountSetupTarget&, const AccountSetupTarget&) = default;
    // Any strict order serves: it only keys the open windows.
    friend bool operator<(const AccountSetupTarget& lhs, const AccountSetupTarget& rhs)
    {
        return std::tie(lhs.guide, lhs.accountId) < std::tie(rhs.guide, rhs.accountId);
    }
};

}  // namespace corvane

template <>
struct std::hash<corvane::AccountSetupTarget> {
    std::size_t operator()(const corvane::AccountSetupTarget& target) const noexcept
    {
        // Presence first, then the value, so that an absent field and a present zero differ.
        std::size_t seed = target.guide ? 2 + static_cast<std::size_t>(*target.guide) : 0;
        const std::size_t id = target.accountId ? 1 + std::hash<std::int64_t>()(*target.accountId) : 0;
        return seed ^ (id + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
    }
};
