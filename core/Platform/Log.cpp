/*
 * Sends each log entry to journald or to standard error. The four level functions all go through
 * write(), which builds named fields when JOURNAL_STREAM is set, and otherwise, or when journald
 * reports an error, one escaped text line. The choice is made at the first entry and kept for the
 * life of the process. The two formatting functions only build text, so they can be used without
 * writing anything.
 */
#include "Platform/Log.h"

#include "Platform/Environment.h"

#include <sys/uio.h>
#include <systemd/sd-journal.h>

#include <cstdio>
#include <mutex>

namespace corvane::Log {

namespace {

constexpr std::string_view identifier = "corvane";
constexpr std::string_view subsystem = "app.corvane.Corvane";

// syslog(3) priorities, which journald uses too.
int priority(Level level)
{
    switch (level) {
    case Level::error:
        return 3;
    case Level::warning:
        return 4;
    case Level::info:
        return 6;
    case Level::debug:
        return 7;
    }
    // Each enumerator returns above; this serves only a value cast to Level from outside its list,
    // which is treated as info.
    return 6;
}

std::string_view levelName(Level level)
{
    switch (level) {
    case Level::error:
        return "fel";
    case Level::warning:
        return "varning";
    case Level::info:
        return "info";
    case Level::debug:
        return "debug";
    }
    return "info";
}

bool underJournald()
{
    // Read once: the environment does not change under a running program.
    static const bool journal = Environment::value("JOURNAL_STREAM").has_value();
    return journal;
}

void write(Level level, std::string_view category, std::string_view message)
{
    if (underJournald()) {
        const std::vector<std::string> fields = journalFields(level, category, message);
        std::vector<iovec> vectors;
        vectors.reserve(fields.size());
        for (const std::string& field : fields) {
            // The vectors point into the strings of `fields`, which must therefore stay alive and
            // unchanged until the send is done. iovec has no const form, hence the cast.
            vectors.push_back(iovec{const_cast<char*>(field.data()), field.size()});
        }
        // A negative result falls through to standard error, so the entry is not lost.
        if (sd_journal_sendv(vectors.data(), static_cast<int>(vectors.size())) >= 0) {
            return;
        }
    }
    // Built before the lock is taken, so other threads wait only for the output itself.
    const std::string line = standardErrorLine(level, category, message) + "\n";
    // One write per entry, so lines of several threads never interleave.
    static std::mutex writing;
    const std::lock_guard lock(writing);
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

}  // namespace

void error(std::string_view category, std::string_view message)
{
    write(Level::error, category, message);
}

void warning(std::string_view category, std::string_view message)
{
    write(Level::warning, category, message);
}

void info(std::string_view category, std::string_view message)
{
    write(Level::info, category, message);
}

void debug(std::string_view category, std::string_view message)
{
    write(Level::debug, category, message);
}

std::string accountText(std::int64_t accountId)
{
    return "konto " + std::to_string(accountId);
}

std::string describe(std::exception_ptr error)
{
    if (!error) {
        return "okänt fel";
    }
    try {
        // An exception_ptr gives no direct access to its object; throwing it again is the way to
        // learn its type. The text is copied into the returned string before the handler ends.
        std::rethrow_exception(error);
    } catch (const std::exception& failure) {
        return failure.what();
    } catch (...) {
        // Only inspected here; the caller handles the error itself.
        return "okänt fel";
    }
}

std::vector<std::string> journalFields(Level level, std::string_view category, std::string_view message)
{
    // The message goes in unescaped, line breaks included: each field is sent with its length, so
    // a line break does not end it.
    return {
        "MESSAGE=" + std::string(message),
        "PRIORITY=" + std::to_string(priority(level)),
        "SYSLOG_IDENTIFIER=" + std::string(identifier),
        "CORVANE_SUBSYSTEM=" + std::string(subsystem),
        "CORVANE_CATEGORY=" + std::string(category),
    };
}

std::string standardErrorLine(Level level, std::string_view category, std::string_view message)
{
    std::string line
        = std::string(identifier) + " [" + std::string(category) + "] " + std::string(levelName(level)) + ": ";
    static constexpr char hexDigits[] = "0123456789abcdef";
    for (const char c : message) {
        // Where char is signed, the bytes of å, ä and ö are negative and would pass for control
        // characters. As unsigned values they lie above 0x7f and go through unchanged.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) {
            line += "\\x";
            // High half first, then low: a line feed becomes \x0a.
            line += hexDigits[byte >> 4];
            line += hexDigits[byte & 0x0f];
        } else {
            line += c;
        }
    }
    return line;
}

}  // namespace corvane::Log
