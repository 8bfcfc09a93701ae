#include "CoreModel/Account.h"
#include "Ingestion/Ingestion.h"
#include "Storage/AccountStore.h"
#include "Storage/AppDatabase.h"
#include "Storage/MailStore.h"
#include "TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace corvane {
namespace {

// The bytes of the database and its write-ahead log, as `grep -a` reads them.
std::string databaseBytes(const StorageLocation& location)
{
    std::string bytes;
    for (const char* suffix : {"", "-wal"}) {
        std::ifstream file(location.databaseURL().string() + suffix, std::ios::binary);
        bytes.append(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    return bytes;
}

std::int64_t addAccount(MailStore& store, const std::string& email)
{
    const std::int64_t id = *AccountStore(store).save(Account{.email = email, .displayName = email, .color = "teal"}).id;
    Ingestion(store).syncMailboxes(id, {Mailbox(std::nullopt, id, "INBOX", "Inbox")}, true);
    return id;
}

void addMail(MailStore& store, std::int64_t accountId, const std::string& subject, int count)
{
    std::vector<RemoteMessage> messages;
    for (int index = 0; index < count; ++index) {
        const std::string numbered = subject + " " + std::to_string(index);
        messages.push_back(RemoteMessage{Message{.remoteId = numbered,
                                             .subject = numbered,
                                             .fromAddr = "sender@example.org",
                                             .snippet = numbered + " in the first lines"},
            std::nullopt, {"INBOX"}});
    }
    Ingestion(store).applyRemoteMessages(accountId, std::move(messages));
}

// Removing an account tells the user its mail is gone from this computer; the database's free
// pages and its log must not keep it readable.
TEST(AccountDeletionTest, RemovedMailLeavesNoReadableTraceInTheDatabaseFiles)
{
    testing::TemporaryDirectory directory;
    const StorageLocation location{directory.path() / "Corvane"};
    MailStore store(AppDatabase::open(location), BlobStore(location.blobsDirectory()));

    // The removed account's mail arrives among much more of the account that stays, as syncs
    // of two accounts interleave, so it shares pages and search segments with it.
    const std::int64_t gone = addAccount(store, "gone@example.org");
    const std::int64_t stays = addAccount(store, "stays@example.org");
    for (int round = 0; round < 20; ++round) {
        addMail(store, stays, "Lunch at Brindlewood, week " + std::to_string(round), 100);
        addMail(store, gone, "Merger with Quillfeather Holdings, draft " + std::to_string(round), 2);
    }
    ASSERT_NE(databaseBytes(location).find("Merger with Quillfeather"), std::string::npos);

    AccountStore(store).deleteAccount(gone);

    const std::string bytes = databaseBytes(location);
    // Not even a word of it, as the search index keeps words in lower case.
    EXPECT_EQ(bytes.find("Quillfeather"), std::string::npos);
    EXPECT_EQ(bytes.find("quillfeather"), std::string::npos);
    EXPECT_EQ(bytes.find("gone@example.org"), std::string::npos);
    // What stays is still there to be read.
    EXPECT_NE(bytes.find("Lunch at Brindlewood, week 19 99"), std::string::npos);
    EXPECT_NE(bytes.find("brindlewood"), std::string::npos);
    EXPECT_EQ(std::filesystem::file_size(location.databaseURL().string() + "-wal"), 0u);
}

}  // namespace
}  // namespace corvane
