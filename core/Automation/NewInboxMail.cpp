#include "Automation/NewInboxMail.h"

#include "Automation/AutomationSettings.h"
#include "Database/Connection.h"

namespace corvane::NewInboxMail {

std::optional<std::int64_t> inbox(Connection& db, std::int64_t accountId)
{
    Statement statement
        = db.prepare("SELECT id FROM mailbox WHERE account_id = ? AND role = 'inbox' ORDER BY sort_order, id LIMIT 1");
    statement.bind(1, accountId);
    if (!statement.step()) {
        return std::nullopt;
    }
    return statement.columnInt64(0);
}

std::int64_t newestMessageId(Connection& db, std::int64_t accountId)
{
    // By id from the top, which stops at the account's newest row, rather than through an
    // index of the account that holds every one of its messages.
    Statement statement = db.prepare("SELECT id FROM message NOT INDEXED WHERE account_id = ? ORDER BY id DESC LIMIT 1");
    statement.bind(1, accountId);
    return statement.step() ? statement.columnInt64(0) : 0;
}

std::optional<std::int64_t> advance(
    Connection& db, const std::string& cursorKey, std::int64_t accountId, std::optional<std::int64_t> upTo)
{
    const std::optional<std::int64_t> cursor = AutomationSettings::integer(db, cursorKey);
    const std::int64_t newest = upTo ? *upTo : newestMessageId(db, accountId);
    if (cursor && *cursor >= newest) {
        return std::nullopt;
    }
    AutomationSettings::writeInteger(db, cursorKey, newest);
    return cursor;
}

}  // namespace corvane::NewInboxMail
