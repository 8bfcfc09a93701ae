/*
 * Holds one contact's own data; its addresses are separate ContactAddress records that point back
 * through contactId.
 */
#pragma once

#include "CoreModel/ContactSource.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace corvane {

// A known correspondent (table contact).
struct Contact {
    std::optional<std::int64_t> id;
    std::string name;
    ContactSource source = ContactSource::manual;
    std::optional<std::chrono::system_clock::time_point> lastContacted;
    std::int64_t sendCount = 0;

    // Compares the id too, so a contact with an id differs from an otherwise equal one without.
    friend bool operator==(const Contact&, const Contact&) = default;
};

}  // namespace corvane
