/*
 * Builds the exception that tells a caller why a sign-in failed. The constructor is private, so
 * errors are made through the named factories, and just differentAccount fills in the two
 * addresses.
 */
#include "Accounts/AddAccountError.h"

#include <utility>

namespace corvane {

namespace {

const char* caseName(AddAccountError::Case kind)
{
    // There is no default label, so a compiler can warn when a new case lacks a name. The failed
    // case leaves the switch and shares the final return.
    switch (kind) {
    case AddAccountError::Case::differentAccount:
        return "differentAccount";
    case AddAccountError::Case::notConfigured:
        return "notConfigured";
    case AddAccountError::Case::adminConsentRequired:
        return "adminConsentRequired";
    case AddAccountError::Case::failed:
        break;
    }
    return "failed";
}

}  // namespace

// The base class gets the case name alone; the addresses stay in their own fields, so logging
// what() does not reveal them.
AddAccountError::AddAccountError(Case kind, std::string expected, std::string actual)
    : std::runtime_error(caseName(kind))
    , kind_(kind)
    , expected_(std::move(expected))
    , actual_(std::move(actual))
{
}

AddAccountError AddAccountError::differentAccount(std::string expected, std::string actual)
{
    return AddAccountError(Case::differentAccount, std::move(expected), std::move(actual));
}

AddAccountError AddAccountError::notConfigured()
{
    return AddAccountError(Case::notConfigured, {}, {});
}

AddAccountError AddAccountError::adminConsentRequired()
{
    return AddAccountError(Case::adminConsentRequired, {}, {});
}

AddAccountError AddAccountError::failed()
{
    return AddAccountError(Case::failed, {}, {});
}

}  // namespace corvane
