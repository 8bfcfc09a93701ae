/*
 * Chooses a colour for an account from a fixed palette. The version that takes a store reads the
 * accounts first and hands them to the version that takes a list.
 */
#include "Accounts/AccountPalette.h"

#include "Ingestion/Ingestion.h"
#include "Platform/Log.h"
#include "Sync/ErrorCode.h"

#include "CVTokens.h"

#include <set>
#include <string_view>

namespace corvane::AccountPalette {

std::string nextColor(const std::vector<Account>& existing)
{
    // The views borrow the colour text of the caller's accounts, which outlive this set.
    std::set<std::string_view> used;
    for (const Account& account : existing) {
        used.insert(account.color);
    }
    for (const std::string_view color : CVAccountColors::rawValues) {
        if (!used.contains(color)) {
            return std::string(color);
        }
    }
    // With twelve accounts and all ten colours taken, 12 % 10 = 2 picks the third colour.
    return std::string(CVAccountColors::rawValues[existing.size() % CVAccountColors::rawValues.size()]);
}

std::string nextColor(const MailStore& store)
{
    std::vector<Account> accounts;
    try {
        accounts = Ingestion(store).allAccounts();
    } catch (...) {
        Log::warning("sync", "Kunde inte läsa kontona: " + errorCode(std::current_exception()));
    }
    return nextColor(accounts);
}

}  // namespace corvane::AccountPalette
