/*
 * Checks how log entries are laid out as journal fields and as lines on standard error, and how a
 * caught exception becomes text. Control characters are escaped on standard error, so one entry
 * stays one line.
 */
#include "Platform/Log.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

namespace corvane {
namespace {

TEST(LogTest, JournalEntriesCarryTheProgramSubsystemAndCategory)
{
    EXPECT_EQ(Log::journalFields(Log::Level::error, "sync", "Kunde inte läsa kön: disk I/O error"),
        (std::vector<std::string>{
            "MESSAGE=Kunde inte läsa kön: disk I/O error",
            "PRIORITY=3",
            "SYSLOG_IDENTIFIER=corvane",
            "CORVANE_SUBSYSTEM=app.corvane.Corvane",
            "CORVANE_CATEGORY=sync",
        }));
    // Index 1 is the priority field, so the order of the fields matters. The numbers are syslog
    // severities, where lower is more severe.
    EXPECT_EQ(Log::journalFields(Log::Level::warning, "compose", "x")[1], "PRIORITY=4");
    EXPECT_EQ(Log::journalFields(Log::Level::info, "storage", "x")[1], "PRIORITY=6");
    EXPECT_EQ(Log::journalFields(Log::Level::debug, "storage", "x")[1], "PRIORITY=7");
}

TEST(LogTest, AStandardErrorLineCannotBeSplitByOutsideText)
{
    EXPECT_EQ(Log::standardErrorLine(Log::Level::info, "sync", "Åtgärd 3 misslyckades"),
        "corvane [sync] info: Åtgärd 3 misslyckades");
    // Newline, carriage return, escape and delete become visible \x sequences, while the UTF-8
    // letters above stay readable.
    EXPECT_EQ(Log::standardErrorLine(Log::Level::error, "storage", "a\nfake [sync] fel: b\r\x1b[31m\x7f"),
        "corvane [storage] fel: a\\x0afake [sync] fel: b\\x0d\\x1b[31m\\x7f");
}

TEST(LogTest, WithoutJournaldEntriesGoToStandardErrorOneLineEach)
{
    ::unsetenv("JOURNAL_STREAM");
    ::testing::internal::CaptureStderr();
    Log::warning("compose", "första\nandra");
    Log::debug("sync", "tredje");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
        Log::standardErrorLine(Log::Level::warning, "compose", "första\nandra") + "\n"
            + Log::standardErrorLine(Log::Level::debug, "sync", "tredje") + "\n");
}

TEST(LogTest, ACaughtErrorIsDescribedByItsTextOrAsUnknown)
{
    EXPECT_EQ(Log::describe(std::make_exception_ptr(std::runtime_error("database is locked"))), "database is locked");
    // A thrown int carries no message, and a null pointer holds no exception, so both get the
    // fixed text.
    EXPECT_EQ(Log::describe(std::make_exception_ptr(42)), "okänt fel");
    EXPECT_EQ(Log::describe(nullptr), "okänt fel");
}

}  // namespace
}  // namespace corvane
