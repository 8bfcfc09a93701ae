#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corvane {

// What the stored mail tells of one correspondent, for the contact header.
struct ContactDetails {
    struct PerAccount {
        std::int64_t accountId = 0;
        std::string accountEmail;
        // The account's colour name; "indigo" when the row has none.
        std::string color;
        // Distinct messages of the account that involve the address.
        std::int64_t messageCount = 0;
        // The account's usage counts; 0 without a usage row.
        std::int64_t sentCount = 0;
        std::int64_t receivedCount = 0;

        friend bool operator==(const PerAccount&, const PerAccount&) = default;
    };

    // Trimmed and lower-cased.
    std::string email;
    // The newest non-empty display name seen with the address, else empty.
    std::string name;
    // Distinct messages in any account with the address as sender or recipient.
    std::int64_t messageCount = 0;
    // Their attachments, not counting inline parts that have a content id.
    std::int64_t attachmentCount = 0;
    std::optional<std::chrono::system_clock::time_point> firstDate;
    std::optional<std::chrono::system_clock::time_point> lastDate;
    // Most messages first.
    std::vector<PerAccount> accounts;

    friend bool operator==(const ContactDetails&, const ContactDetails&) = default;
};

}  // namespace corvane
