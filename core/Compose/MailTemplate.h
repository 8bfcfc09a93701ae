#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace corvane {

// A named, reusable subject and body the user inserts into a message (table template). Subject
// and body may hold variables (TemplateVariables).
struct MailTemplate {
    // None until first saved.
    std::optional<std::int64_t> id;
    std::string name;
    // Empty when the template has none.
    std::string subject;
    std::string body;
    // Set by whoever creates the template.
    std::chrono::system_clock::time_point createdAt;
    // Set on every save. A row from before the column existed reads its creation time.
    std::chrono::system_clock::time_point updatedAt;

    friend bool operator==(const MailTemplate&, const MailTemplate&) = default;
};

}  // namespace corvane
