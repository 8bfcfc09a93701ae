#pragma once

#include <string>
#include <vector>

namespace corvane {

// What recipient suggestions take from one contact card: its names and e-mail addresses, as
// display text (decoded, unescaped, control characters removed, trimmed).
struct VCard {
    // FN.
    std::string formattedName;
    // The given and family components of N.
    std::string givenName;
    std::string familyName;
    // The first unit of ORG.
    std::string organization;
    // Each EMAIL that holds a plausible address, in card order, as written.
    std::vector<std::string> emails;

    // The given and family names joined by one space, leaving out an empty one; else the
    // formatted name (cards of version 4.0 need not carry N); else the organisation; may be empty.
    std::string displayName() const;

    friend bool operator==(const VCard&, const VCard&) = default;
};

}  // namespace corvane
