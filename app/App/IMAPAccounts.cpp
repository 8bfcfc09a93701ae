#include "App/IMAPAccounts.h"

#include "Platform/Unicode.h"

namespace corvane::IMAPAccounts {

std::string passwordKey(AccountKind kind, std::string_view email)
{
    // Lower-cased as the token vault does, so one address always names one item.
    return "password." + std::string(toString(kind)) + "." + Unicode::lowercasedRepairing(email);
}

}  // namespace corvane::IMAPAccounts
