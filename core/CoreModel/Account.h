#pragma once

#include "CoreModel/AIMode.h"
#include "CoreModel/AccountKind.h"
#include "CoreModel/AccountStatus.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace corvane {

// One mail account (table account).
struct Account {
    // Absent until the row is first inserted.
    std::optional<std::int64_t> id;
    AccountKind kind = AccountKind::imap;
    // Unique per kind, ignoring letter case.
    std::string email;
    std::string displayName;
    // A colour name of the account palette.
    std::string color;
    AccountStatus status = AccountStatus::active;
    AIMode aiMode = AIMode::off;
    std::optional<std::string> aiProvider;
    std::int64_t sortOrder = 0;
    std::chrono::system_clock::time_point createdAt;

    friend bool operator==(const Account&, const Account&) = default;
};

}  // namespace corvane
