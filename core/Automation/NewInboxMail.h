#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace corvane {

class Connection;

// What the runs over an account's new inbox mail share, inside the caller's transaction. Each run
// keeps a cursor in a setting row: the account's highest message id when its previous run began.
namespace NewInboxMail {

// Messages one run handles at most, the lowest ids first; the rest are never handled by a
// new-mail run, because the cursor has moved past them.
constexpr std::int64_t runLimit = 5000;

// The account's first inbox-role mailbox by sort order, then id.
std::optional<std::int64_t> inbox(Connection& db, std::int64_t accountId);
// 0 for an account without mail.
std::int64_t newestMessageId(Connection& db, std::int64_t accountId);
// Moves the cursor to `upTo` (the account's newest message id without one) and returns its old
// place when there is mail between; nothing on the first run (no cursor, or one that is not a
// decimal number), which only places it, and nothing when no mail is new. A cursor never moves
// back: one already at or above `upTo` stays.
std::optional<std::int64_t> advance(Connection& db, const std::string& cursorKey, std::int64_t accountId,
    std::optional<std::int64_t> upTo = std::nullopt);

}  // namespace NewInboxMail

}  // namespace corvane
