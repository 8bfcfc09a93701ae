#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

// Diagnostics for whoever looks into a problem: journald with the program's subsystem and a
// category per area, or standard error when the process does not run under journald
// (JOURNAL_STREAM unset). Texts are Swedish. Never pass a secret: a password, a token, an
// authorisation code, or a server text that may echo one.
//
// Any thread may log; each call writes one entry whole.
namespace corvane::Log {

enum class Level { error, warning, info, debug };

// The areas' categories, one name for every file of an area.
namespace Category {
inline constexpr std::string_view app = "app";
inline constexpr std::string_view attachments = "attachments";
inline constexpr std::string_view automation = "automation";
inline constexpr std::string_view discovery = "discovery";
inline constexpr std::string_view print = "print";
inline constexpr std::string_view reader = "reader";
inline constexpr std::string_view sync = "sync";
}  // namespace Category

void error(std::string_view category, std::string_view message);
void warning(std::string_view category, std::string_view message);
void info(std::string_view category, std::string_view message);
void debug(std::string_view category, std::string_view message);

// An account as log lines name it: "konto 7".
std::string accountText(std::int64_t accountId);

// The text to log for a caught exception: its what() (our exceptions carry no secrets), or
// "okänt fel" for anything that is not a std::exception or for no exception at all.
std::string describe(std::exception_ptr error);

// The journald fields of one entry, each "NAME=value".
std::vector<std::string> journalFields(Level level, std::string_view category, std::string_view message);
// The line written to standard error for one entry, with control characters escaped so that
// outside text cannot forge further lines; no line end.
std::string standardErrorLine(Level level, std::string_view category, std::string_view message);

}  // namespace corvane::Log
