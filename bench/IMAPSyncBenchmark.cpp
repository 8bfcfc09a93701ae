/*
 * Compares two ways of reading the same Dovecot inbox: a bare client that only counts the headers
 * it gets, then the sync engine writing to a store. Both use clients from one factory, so endpoint
 * and TLS settings are the same and the ratio shows what the engine and the store add. The bare
 * pass is checked before the store is opened and the sync afterwards, so figures are printed only
 * when both handled exactly N messages.
 */
#include "BenchTiming.h"
#include "Benchmarks.h"

#include "CoreModel/Account.h"
#include "DovecotServer.h"
#include "Providers/IMAP/IMAPSync.h"
#include "Providers/IMAP/NetworkIMAPClient.h"
#include "Providers/IMAP/NetworkSMTPClient.h"
#include "Storage/AccountStore.h"
#include "Storage/AppDatabase.h"
#include "Storage/MailStore.h"
#include "Storage/StorageLocation.h"
#include "SyncDataFolder.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace corvane::bench {

namespace {

// Plain mail of a few kilobytes; every fourth message answers the one before it, so threads form.
std::vector<std::string> generatedMessages(std::int64_t count)
{
    std::vector<std::string> messages;
    messages.reserve(static_cast<std::size_t>(count));
    const std::string paragraph = "The quarterly figures are attached below for review before the meeting. "
                                  "Please send comments by Friday so that the summary can go out on time.\r\n";
    for (std::int64_t i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        // The minute runs from 10 to 59, so it always has two digits. Dates repeat every 50
        // messages, so they do not give a unique order; the Message-ID does differ for each one.
        std::string text = "From: Sender " + std::to_string(i % 97) + " <sender" + std::to_string(i % 97)
            + "@example.org>\r\nTo: anna@example.org\r\nSubject: Report " + n + " on the quarterly figures\r\n"
            + "Date: Tue, 4 Mar 2025 10:" + std::to_string(10 + i % 50) + ":00 +0100\r\nMessage-ID: <bench-" + n
            + "@example.org>\r\n";
        // Message 3 answers 2 and message 7 answers 6, while 0, 1, 4 and 5 stand alone: eight
        // messages make six conversations.
        if (i % 4 == 3) {
            text += "In-Reply-To: <bench-" + std::to_string(i - 1) + "@example.org>\r\nReferences: <bench-"
                + std::to_string(i - 1) + "@example.org>\r\n";
        }
        // The empty line ends the headers; without it the body would be read as more of them.
        text += "\r\n";
        // Bodies repeat the paragraph 4 to 15 times, in a cycle of twelve messages.
        for (std::int64_t line = 0; line < 4 + i % 12; ++line) {
            text += paragraph;
        }
        messages.push_back(std::move(text));
    }
    return messages;
}

}  // namespace

// Seeds a private Dovecot's inbox with N generated messages, then times (a) a bare UID FETCH of
// the header items for all of them through the client adapter, storing nothing, and (b) a first
// full sync of that inbox through the engine into a fresh data folder, taking all N.
int runIMAPSync(const BenchArguments& arguments)
{
    const std::int64_t count = arguments.number("messages", 10'000);
    if (count < 1) {
        throw std::invalid_argument("--messages must be at least 1");
    }
    const SyncDataFolder dataFolder(arguments);
    const std::filesystem::path& dataDirectory = dataFolder.path();

    testing::DovecotServer server;
    server.saveAll("INBOX", generatedMessages(count));
    const ServerEndpoint endpoint{"localhost", server.implicitTLSPort(), ServerSecurity::tls};
    // Each call gives a separate client, so the bare fetch and the engine do not share a
    // connection. The options are rebuilt each time because they are moved into the client, and
    // the server's own CA file is what lets its certificate be verified.
    const auto makeClient = [&] {
        NetworkIMAPClient::Options options;
        options.trustRootFile = server.caFile();
        return std::make_unique<NetworkIMAPClient>(endpoint, std::move(options));
    };
    // The engine's callback captures this by reference, so it has to outlive the engine; being
    // declared earlier, it is destroyed later.
    const MailCredentials credentials{server.user(), server.password()};

    auto started = std::chrono::steady_clock::now();
    std::size_t fetched = 0;
    {
        const auto client = makeClient();
        client->connect(credentials);
        // IMAP allows UID commands only once a mailbox is selected, so this has to come between
        // connecting and listing the UIDs.
        client->select("INBOX", true);
        fetched = client->headers(client->allUIDs()).size();
        // Connecting, selecting, listing the UIDs and disconnecting all count towards the fetch
        // time, not just the header fetch.
        client->disconnect();
    }
    const double fetchSeconds = secondsSince(started);
    if (fetched != static_cast<std::size_t>(count)) {
        throw std::runtime_error(
            "the server holds " + std::to_string(fetched) + " messages, not " + std::to_string(count));
    }

    const StorageLocation location{dataDirectory};
    MailStore store(AppDatabase::open(location), BlobStore(location.blobsDirectory()));
    // The account kind is not set here, so it keeps the default of Account.
    Account account;
    account.email = "anna@example.org";
    account.displayName = "Anna";
    account.color = "blue";
    const std::int64_t accountId = *AccountStore(store).save(account).id;
    // The benchmark sends nothing; the SMTP client is never contacted.
    IMAPSync engine(
        accountId, store, count, false,
        std::make_shared<NetworkSMTPClient>(ServerEndpoint{"localhost", 1, ServerSecurity::tls}),
        [&] { return credentials; }, makeClient);

    started = std::chrono::steady_clock::now();
    const SyncResult result = engine.sync({});
    const double syncSeconds = secondsSince(started);
    // Closing comes after the time is taken, so it is not measured, and before the check, so a
    // wrong count still leaves the engine closed.
    engine.close();
    if (result.updated != count) {
        throw std::runtime_error(
            "the sync stored " + std::to_string(result.updated) + " messages, not " + std::to_string(count));
    }

    // With a fetch of 4 s and a sync of 6 s the ratio is 1.50.
    std::printf("imap-sync: %lld messages, fetch %.2f s, sync %.2f s, ratio %.2f\n", static_cast<long long>(count),
        fetchSeconds, syncSeconds, syncSeconds / fetchSeconds);
    return 0;
}

}  // namespace corvane::bench
