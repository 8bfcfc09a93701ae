#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace corvane {

// One recipient suggestion, from the addresses the user has exchanged mail with or from the
// address book.
struct ContactSuggestion {
    enum class Source { mail, addressBook };

    // Lower-case in suggestions from mail.
    std::string email;
    // Empty when none is known.
    std::string name;
    // Messages an own address sent to the address, and messages received from it, summed over
    // the accounts.
    std::int64_t sentCount = 0;
    std::int64_t receivedCount = 0;
    // The newest message exchanged.
    std::optional<std::chrono::system_clock::time_point> lastDate;
    Source source = Source::mail;

    // The lower-cased address: suggestions for one address in another case are one entry.
    std::string id() const;
    // The text put into a recipient field when the suggestion is taken (MIME::formatAddressEntry),
    // which the field reads back to the same name and address.
    std::string formatted() const;

    friend bool operator==(const ContactSuggestion&, const ContactSuggestion&) = default;
};

}  // namespace corvane
