/*
 * Derives the key for spotting duplicates and the recipient text from a suggestion's current
 * fields on each call.
 */
#include "Contacts/ContactSuggestion.h"

#include "MIME/MIME.h"
#include "Platform/Unicode.h"

namespace corvane {

std::string ContactSuggestion::id() const
{
    return Unicode::lowercasedRepairing(email);
}

std::string ContactSuggestion::formatted() const
{
    return MIME::formatAddressEntry(
        EmailAddress{.name = name.empty() ? std::nullopt : std::optional<std::string>(name), .address = email});
}

}  // namespace corvane
