#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace corvane {

// One sender of the attachment library's sender list; identified by its lower-cased address.
struct AttachmentSender {
    std::string address;
    std::optional<std::string> name;
    // Visible attachment rows, not messages.
    std::int64_t count = 0;

    const std::string& id() const { return address; }
    std::string display() const { return name && !name->empty() ? *name : address; }

    friend bool operator==(const AttachmentSender&, const AttachmentSender&) = default;
};

}  // namespace corvane
