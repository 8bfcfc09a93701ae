/*
 * Measures the same search work in notmuch, for comparison with the application's own search.
 * runMaildir comes first: it writes the generated mail as files, writes a notmuch configuration
 * beside them and has the notmuch program build the index. notmuchSearchRuns then opens that index
 * through the library and times reading the newest matches, either cold, with a fresh open for
 * each run, or warm on one open database. The steps find each other's files only through maildir
 * and configFile, which derive the paths from the data directory.
 */
#include "Benchmarks.h"

#include "BenchTiming.h"
#include "MailGenerator.h"
#include "PageCache.h"
#include "SearchRuns.h"

#include <notmuch.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

// POSIX leaves this declaration to the program; it passes our environment on to the child process.
extern char** environ;

namespace corvane::bench {

namespace {

constexpr unsigned limit = 200;

std::filesystem::path maildir(const std::filesystem::path& dataDir)
{
    return dataDir / "maildir";
}

// Lies beside the mail folder, not in it, so it is not taken for a message.
std::filesystem::path configFile(const std::filesystem::path& dataDir)
{
    return dataDir / "notmuch-config";
}

// The fixed +0000 is right only because gmtime_r gives UTC. The day and month names follow the C
// locale, which is in force unless the program calls setlocale, and mail headers need the English
// ones.
std::string rfc5322Date(std::chrono::system_clock::time_point date)
{
    const std::time_t seconds = std::chrono::system_clock::to_time_t(date);
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    char text[64];
    std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S +0000", &parts);
    return text;
}

// Names go between double quotes without escaping, and accented letters stay as raw UTF-8. The
// generator's names hold no double quotes or backslashes; a name that did would break the header.
// An empty list gives an empty string.
std::string addressList(const std::vector<EmailAddress>& addresses)
{
    std::string list;
    for (const EmailAddress& address : addresses) {
        list += (list.empty() ? "" : ", ") + (address.name ? "\"" + *address.name + "\" " : std::string()) + "<"
            + address.address + ">";
    }
    return list;
}

void writeMessage(const std::filesystem::path& file, const Message& message)
{
    std::ofstream out(file, std::ios::binary);
    out << "Message-ID: " << message.messageIdHeader.value_or("<" + message.remoteId + "@corvane-bench>") << "\n"
        << "Date: " << rfc5322Date(message.date) << "\n"
        << "From: " << addressList({EmailAddress{message.fromName, message.fromAddr}}) << "\n"
        << "To: " << addressList(message.to) << "\n";
    if (!message.cc.empty()) {
        out << "Cc: " << addressList(message.cc) << "\n";
    }
    // These two headers carry the reply chains into notmuch's threads, and are left out for a
    // message that starts a conversation.
    if (message.inReplyTo) {
        out << "In-Reply-To: " << *message.inReplyTo << "\n";
    }
    if (message.references) {
        out << "References: " << *message.references << "\n";
    }
    // The double line break at the end of the MIME headers is the blank line that separates them
    // from the body. The body is just the snippet, so message.size has no bearing on the file's
    // real length.
    out << "Subject: " << message.subject << "\n"
        << "MIME-Version: 1.0\nContent-Type: text/plain; charset=utf-8\nContent-Transfer-Encoding: 8bit\n\n"
        << message.snippet << "\n";
    // A file that could not be opened is caught here too, since writing to a failed stream does
    // nothing and the failure stays set.
    if (!out) {
        throw std::runtime_error("cannot write " + file.string());
    }
}

void runNotmuchNew(const std::filesystem::path& dataDir)
{
    const std::string config = "--config=" + configFile(dataDir).string();
    // The pointers lead into config, which must therefore live until the process has been started.
    // The --config option applies to notmuch as a whole and goes before the command, and the list
    // must end with a null pointer.
    std::vector<char*> argv{const_cast<char*>("notmuch"), const_cast<char*>(config.c_str()), const_cast<char*>("new"),
        const_cast<char*>("--quiet"), nullptr};
    pid_t child = 0;
    // Looks the program up in PATH. It reports failure through a nonzero return value, not through
    // -1 and errno.
    if (posix_spawnp(&child, "notmuch", nullptr, nullptr, argv.data(), environ) != 0) {
        throw std::runtime_error("cannot start notmuch (is it installed?)");
    }
    int status = 0;
    // WEXITSTATUS means something only after a normal exit, so WIFEXITED is tested first; a child
    // ended by a signal counts as failed.
    if (waitpid(child, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error("notmuch new failed");
    }
}

// The caller owns the returned database and has to destroy it. A failure throws, so the result is
// not checked again by the callers.
notmuch_database_t* openDatabase(const std::filesystem::path& dataDir)
{
    notmuch_database_t* database = nullptr;
    char* message = nullptr;
    const notmuch_status_t status = notmuch_database_open_with_config(maildir(dataDir).c_str(),
        NOTMUCH_DATABASE_MODE_READ_ONLY, configFile(dataDir).c_str(), nullptr, &database, &message);
    if (status != NOTMUCH_STATUS_SUCCESS) {
        // The text is copied before the library's message is freed. The text from
        // notmuch_status_to_string is static and must not be freed, which is why only message goes
        // to free.
        const std::string reason = message ? message : notmuch_status_to_string(status);
        std::free(message);
        throw std::runtime_error("notmuch: " + reason);
    }
    return database;
}

// Returns the number of rows read, at most limit. A search that fails gives 0, the same as one
// without matches.
std::size_t newestPage(notmuch_database_t* database, const std::string& query)
{
    notmuch_query_t* search = notmuch_query_create(database, query.c_str());
    notmuch_query_set_sort(search, NOTMUCH_SORT_NEWEST_FIRST);
    notmuch_messages_t* messages = nullptr;
    std::size_t rows = 0;
    if (notmuch_query_search_messages(search, &messages) == NOTMUCH_STATUS_SUCCESS) {
        for (; rows < limit && notmuch_messages_valid(messages); notmuch_messages_move_to_next(messages)) {
            notmuch_message_t* found = notmuch_messages_get(messages);
            if (notmuch_message_get_message_id(found)) {
                ++rows;
            }
            // Released one by one, so the messages do not gather in memory until the query goes.
            notmuch_message_destroy(found);
        }
    }
    // Destroying the query frees the message list made from it as well, so the list has no call of
    // its own.
    notmuch_query_destroy(search);
    return rows;
}

}  // namespace

// The mail of `ingest` with the same arguments, written as one Maildir folder under DIR and
// indexed by `notmuch new`, for the search's side-by-side.
int runMaildir(const BenchArguments& arguments)
{
    // notmuch takes absolute paths only.
    const std::filesystem::path dataDir = std::filesystem::absolute(arguments.required("data-dir"));
    // These defaults and the seed's match those of runIngest and have to change together, or the
    // two databases would hold different mail when no arguments are given.
    const std::int64_t total = arguments.number("messages", 10'000);
    const int accountCount = static_cast<int>(arguments.number("accounts", 3));
    const std::int64_t batchSize = arguments.number("batch", 100);
    if (total < 0 || accountCount < 1 || batchSize < 1) {
        throw std::invalid_argument("--messages must be at least 0, --accounts and --batch at least 1");
    }
    for (const char* folder : {"cur", "new", "tmp"}) {
        std::filesystem::create_directories(maildir(dataDir) / folder);
    }
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // notmuch reads it. With synchronize_flags off, the S flag in the file names does not affect
    // the tags.
    std::ofstream(configFile(dataDir)) << "[database]\npath=" << maildir(dataDir).string()
                                       << "\n[user]\nname=corvane-bench\n[new]\ntags=inbox;\n"
                                          "[maildir]\nsynchronize_flags=false\n";

    MailGenerator generator(static_cast<std::uint64_t>(arguments.number("seed", 1)));
    std::vector<Account> accounts;
    for (int index = 0; index < accountCount; ++index) {
        // The accounts have no ids here; the generator only uses their name and address.
        accounts.push_back(generator.account(index));
    }
    std::int64_t written = 0;
    generateBatches(generator, accounts, total, batchSize, [&](const Account&, std::vector<RemoteMessage> batch) {
        for (const RemoteMessage& remote : batch) {
            // The counter keeps names unique within the one folder that all accounts share; the
            // first is 1.corvane-bench:2,S. In Maildir the ending marks a message as seen, and
            // here each file gets it whatever isSeen says.
            writeMessage(maildir(dataDir) / "cur" / (std::to_string(++written) + ".corvane-bench:2,S"), remote.message);
        }
    });
    // Started after the files are written, so only the indexing is timed.
    const auto started = std::chrono::steady_clock::now();
    runNotmuchNew(dataDir);
    std::printf("maildir: %lld messages written, notmuch new took %.2f s\n", static_cast<long long>(written),
        secondsSince(started));
    return 0;
}

std::vector<SearchRun> notmuchSearchRuns(
    const std::filesystem::path& folder, const std::string& text, bool cold, int runs)
{
    // notmuch takes absolute paths only.
    const std::filesystem::path dataDir = std::filesystem::absolute(folder);
    // The star turns the last word into a prefix: bud searches for bud*.
    const std::string query = text + "*";
    std::vector<SearchRun> measured;
    if (cold) {
        for (int run = 0; run < runs; ++run) {
            // Repeated before each run, as the previous run has filled the cache again. The search
            // is recursive because the index files lie in folders below .notmuch.
            for (const auto& entry : std::filesystem::recursive_directory_iterator(maildir(dataDir) / ".notmuch")) {
                if (entry.is_regular_file()) {
                    testing::dropFromPageCache(entry.path());
                }
            }
            // Closing afterwards is not timed, as on our side.
            notmuch_database_t* database = nullptr;
            // The open is inside the timed call, while the pointer is declared outside so that the
            // database can be closed after the clock has stopped.
            measured.push_back(timedSearchRun([&] {
                database = openDatabase(dataDir);
                return newestPage(database, query);
            }));
            notmuch_database_destroy(database);
        }
        return measured;
    }
    notmuch_database_t* database = openDatabase(dataDir);
    // Three untimed searches fill the caches, and the timed ones then reuse the same open
    // database, so opening is not part of the warm figures.
    for (int warmUp = 0; warmUp < 3; ++warmUp) {
        newestPage(database, query);
    }
    for (int run = 0; run < runs; ++run) {
        measured.push_back(timedSearchRun([&] { return newestPage(database, query); }));
    }
    notmuch_database_destroy(database);
    return measured;
}

// The newest 200 messages matching TEXT through libnotmuch, its last word as a prefix as in the
// search field, on a folder made by `maildir`; --cold drops the index's files from the page
// cache and times opening it with one query. With --against, the side-by-side with the search
// on a database of the same mail instead.
int runNotmuchSearch(const BenchArguments& arguments)
{
    if (arguments.optional("against")) {
        return runSearchSideBySide(arguments);
    }
    const std::string text = arguments.required("query");
    const bool cold = arguments.flag("cold");
    // Cold runs default to fewer because each one drops the files and opens the index anew.
    const int runs = static_cast<int>(arguments.number("runs", cold ? 10 : 50));
    if (runs < 1) {
        throw std::invalid_argument("--runs must be at least 1");
    }
    const std::vector<SearchRun> measured = notmuchSearchRuns(arguments.required("data-dir"), text, cold, runs);
    printSearchRuns(
        std::string(cold ? "notmuch cold open and newest" : "notmuch newest") + " \"" + text + "*\"", measured);
    return 0;
}

}  // namespace corvane::bench
