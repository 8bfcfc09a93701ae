#pragma once

#include "CoreModel/IdentitySource.h"

#include <cstdint>
#include <optional>
#include <string>

namespace corvane {

// One address an account can send as (table identity).
struct Identity {
    std::optional<std::int64_t> id;
    std::int64_t accountId = 0;
    // Unique per account, ignoring letter case.
    std::string email;
    std::string name;
    // Cleared by the database when the signature is deleted.
    std::optional<std::int64_t> signatureId;
    bool isDefault = false;
    IdentitySource source = IdentitySource::provider;

    friend bool operator==(const Identity&, const Identity&) = default;
};

}  // namespace corvane
