#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corvane {

class Connection;

// The automation's per-account rows of table setting: a dotted prefix and the account id in
// decimal as the key, a JSON text as the value. Read and written inside the caller's transaction.
namespace AutomationSettings {

// "rules.cursor.", "screener.enabled.", "screener.folder." and "screener.cursor." with the id.
std::string rulesCursorKey(std::int64_t accountId);
std::string screenerEnabledKey(std::int64_t accountId);
std::string screenerFolderKey(std::int64_t accountId);
std::string screenerCursorKey(std::int64_t accountId);

// The stored value text; nothing for a missing row.
std::optional<std::string> text(Connection& db, const std::string& key);
// The value as a decimal 64-bit integer: an optional "+" or "-", then digits only, no blanks.
// Nothing for a missing row or any other text.
std::optional<std::int64_t> integer(Connection& db, const std::string& key);
// Inserts or replaces the row.
void write(Connection& db, const std::string& key, std::string_view valueJson);
void writeInteger(Connection& db, const std::string& key, std::int64_t value);

// The decimal reading of a value text, as integer() reads it.
std::optional<std::int64_t> parseInteger(std::string_view text);

}  // namespace AutomationSettings

}  // namespace corvane
