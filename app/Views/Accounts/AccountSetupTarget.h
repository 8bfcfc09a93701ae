#pragma once

#include <cstdint>
#include <optional>
#include <tuple>

namespace corvane {

// What one account-setup window is for: which provider's app-password guidance it shows, and
// which existing account (if any) it asks the password of again. The empty target adds an
// account of any other provider. One window is open per distinct target.
struct AccountSetupTarget {
    enum class Guide { icloud, gmail };

    std::optional<Guide> guide;
    std::optional<std::int64_t> accountId;

    friend bool operator==(const AccountSetupTarget&, const AccountSetupTarget&) = default;
    // Any strict order serves: it only keys the open windows.
    friend bool operator<(const AccountSetupTarget& lhs, const AccountSetupTarget& rhs)
    {
        return std::tie(lhs.guide, lhs.accountId) < std::tie(rhs.guide, rhs.accountId);
    }
};

}  // namespace corvane
