#pragma once

#include "CoreModel/Account.h"
#include "Storage/MailStore.h"

#include <string>
#include <vector>

namespace corvane::AccountPalette {

// The colour of a new account: the first palette colour, in palette order, that no existing
// account has (exact text, so "Indigo" does not take "indigo"); when all ten are taken, the
// colour at the number of accounts modulo ten. Pure.
std::string nextColor(const std::vector<Account>& existing);

// nextColor of every stored account; a failed read counts as no accounts (logged).
std::string nextColor(const MailStore& store);

}  // namespace corvane::AccountPalette
