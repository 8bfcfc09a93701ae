#pragma once

#include "Contacts/ContactDetails.h"
#include "Contacts/ContactSuggestion.h"
#include "Storage/MailStore.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace corvane {

// Correspondents as the address statistics the database keeps for every message show them
// (tables message_address and address_usage). Reads only.
class ContactStore {
public:
    explicit ContactStore(MailStore store);

    // At most `limit` correspondents whose address, display name or a later word of the name
    // starts with the prefix (spaces and tabs around it trimmed, letter case ignored, "%", "_"
    // and "\" taken literally), merged over the accounts and ranked by three times the sent count
    // plus the received count, then by the newest date. The user's own addresses never appear.
    // A blank prefix gives nothing without reading the database.
    std::vector<ContactSuggestion> contactSuggestions(std::string_view prefix, std::int64_t limit) const;
    // Nothing when no stored message involves the address.
    std::optional<ContactDetails> contactDetails(std::string_view email) const;

private:
    MailStore store_;
};

}  // namespace corvane
