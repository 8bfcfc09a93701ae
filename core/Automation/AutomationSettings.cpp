/*
 * Builds the keys of the automation's rows in table setting and reads and writes their values.
 * integer() hands the text it finds to parseInteger(), so a missing row and an unreadable number
 * both come back as nothing. writeInteger() stores plain decimal text, which integer() reads back.
 */
#include "Automation/AutomationSettings.h"

#include "Database/Connection.h"

#include <charconv>

namespace corvane::AutomationSettings {

std::string rulesCursorKey(std::int64_t accountId)
{
    return "rules.cursor." + std::to_string(accountId);
}

std::string screenerEnabledKey(std::int64_t accountId)
{
    return "screener.enabled." + std::to_string(accountId);
}

std::string screenerFolderKey(std::int64_t accountId)
{
    return "screener.folder." + std::to_string(accountId);
}

std::string screenerCursorKey(std::int64_t accountId)
{
    return "screener.cursor." + std::to_string(accountId);
}

std::optional<std::string> text(Connection& db, const std::string& key)
{
    Statement statement = db.prepare("SELECT value_json FROM setting WHERE key = ?");
    statement.bind(1, key);
    if (!statement.step()) {
        return std::nullopt;
    }
    return statement.columnText(0);
}

std::optional<std::int64_t> integer(Connection& db, const std::string& key)
{
    const std::optional<std::string> value = text(db, key);
    return value ? parseInteger(*value) : std::nullopt;
}

// The value is stored as given, so the caller brings finished JSON text; a decimal integer already
// is that, while a string would need its quotes.
void write(Connection& db, const std::string& key, std::string_view valueJson)
{
    db.execute("INSERT OR REPLACE INTO setting (key, value_json) VALUES (?, ?)", key, valueJson);
}

void writeInteger(Connection& db, const std::string& key, std::int64_t value)
{
    write(db, key, std::to_string(value));
}

std::optional<std::int64_t> parseInteger(std::string_view text)
{
    // from_chars takes a "-" but no "+".
    if (text.starts_with('+')) {
        text.remove_prefix(1);
        // Without this test "+-5" would lose its "+" and read as -5.
        if (text.starts_with('-')) {
            return std::nullopt;
        }
    }
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // For "12a" from_chars stops after 12 without an error, so the end is compared too. A number
    // outside the 64-bit range is reported as an error and gives nothing.
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

}  // namespace corvane::AutomationSettings
