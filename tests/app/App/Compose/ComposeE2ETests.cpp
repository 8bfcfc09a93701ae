// Replying from the application model against a private Dovecot with its submission service and
// an SMTP sink, on the real clock: a reply goes out once after its undo window, threaded, filed
// in Sent, its parent answered; a reply withdrawn inside the window never leaves.
#include "App/AppEnvironment.h"
#include "App/AppModel.h"
#include "App/MailService.h"
#include "App/MailServiceServices.h"
#include "App/Translations.h"
#include "Compose/DraftStore.h"
#include "Compose/SendStore.h"
#include "Database/Connection.h"
#include "Database/Statement.h"
#include "FakeNetworkStatus.h"
#include "InMemorySecretStore.h"
#include "MailServers.h"
#include "Providers/IMAP/IMAPAccounts.h"
#include "Providers/IMAP/NetworkSMTPClient.h"
#include "QtEventLoop.h"
#include "Security/KeychainStore.h"
#include "Storage/AppDatabase.h"
#include "Storage/MessageStore.h"
#include "Storage/StorageLocation.h"
#include "TemporaryDirectory.h"

#include <QCoreApplication>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace corvane {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::Not;

std::string incoming(const std::string& subject)
{
    return "From: Bo Berg <bo@example.org>\r\nTo: anna@example.org\r\nSubject: " + subject
        + "\r\nDate: Tue, 4 Mar 2025 10:00:00 +0100\r\nMessage-ID: <" + subject + "@example.org>\r\n\r\nHej Anna, "
        + subject + ".\r\n";
}

class ComposeE2ETest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        testing::ensureApplication();
        Translations::install(*QCoreApplication::instance(), QLocale(QLocale::English));
        servers = std::make_unique<testing::MailServers>();
        servers->dovecot().save("INBOX", incoming("offert"));
        servers->dovecot().save("INBOX", incoming("faktura"));
    }
    static void TearDownTestSuite() { servers.reset(); }

    void SetUp() override
    {
        NetworkIMAPClient::Options imap;
        imap.trustRootFile = servers->dovecot().caFile();
        NetworkSMTPClient::Options smtp;
        smtp.trustRootFile = servers->dovecot().caFile();
        const StorageLocation location{folder.path() / "Corvane"};
        model = std::make_unique<AppModel>(AppEnvironment{
            .dataLocation = [location] { return location; },
            .openDatabase = [](const StorageLocation& at) { return AppDatabase::open(at); },
            .attachmentCache = [] { return std::optional<std::filesystem::path>(); },
            .userDefault = [](const QString&) { return QVariant(); },
            .clock = clock,
            .services = {.network = std::make_shared<testing::FakeNetworkStatus>(true),
                .buildEngine = ProviderEngines::builder(imap, smtp),
                .secrets = secrets,
                .clock = clock,
                .verifyIMAP = imap,
                .verifySMTP = smtp},
        });
        model->start();
        ASSERT_TRUE(testing::processEventsUntil(
            [&] { return model->context().state().kind() != AppModel::State::Kind::loading; }, 30s));
        ASSERT_EQ(model->context().state().kind(), AppModel::State::Kind::ready);
        store = *model->context().state().store();
        account = *IMAPAccounts::save(servers->accountSettings("anna@example.org"), servers->dovecot().password(),
            *store, KeychainStore(MailService::keychainService, secrets), "teal")
                       .id;
        model->context().mail()->sync(account);
    }

    void TearDown() override
    {
        model.reset();
        testing::processPendingEvents();
    }

    std::optional<std::int64_t> messageId(const std::string& subject)
    {
        return store->database()->reader().read([&](Connection& db) -> std::optional<std::int64_t> {
            Statement statement = db.prepare("SELECT id FROM message WHERE account_id = ? AND subject = ?");
            statement.bindAll(account, subject);
            return statement.step() ? std::optional(statement.columnInt64(0)) : std::nullopt;
        });
    }

    std::optional<std::int64_t> newReply(std::int64_t parentId)
    {
        std::optional<std::optional<std::int64_t>> created;
        model->newDraft(ComposeKind::reply, parentId, nullptr, [&](std::optional<std::int64_t> id) { created = id; });
        EXPECT_TRUE(testing::processEventsUntil([&] { return created.has_value(); }, 30s));
        return created.value_or(std::nullopt);
    }

    // As the compose window sends: the store queues the draft, the model keeps the undo window.
    PendingSend send(std::int64_t draftId, double delay)
    {
        const std::int64_t opId = SendStore(*store).sendDraft(draftId, delay, std::nullopt, std::nullopt, clock->now());
        model->pendingSends().didQueueSend(opId, draftId, "Re", account, delay, std::nullopt);
        return model->pendingSends().entries().back();
    }

    static std::string serverFetch(const std::string& fields, const std::string& mailbox)
    {
        return servers->dovecot().doveadm({"fetch", "-u", servers->dovecot().user(), fields, "mailbox", mailbox});
    }

    static inline std::unique_ptr<testing::MailServers> servers;

    testing::TemporaryDirectory folder;
    std::shared_ptr<SystemClock> clock = std::make_shared<SystemClock>();
    std::shared_ptr<testing::InMemorySecretStore> secrets = std::make_shared<testing::InMemorySecretStore>();
    std::unique_ptr<AppModel> model;
    std::optional<MailStore> store;
    std::int64_t account = 0;
};

TEST_F(ComposeE2ETest, AReplyGoesOutOnceAfterItsWindowAndAWithdrawnOneNever)
{
    ASSERT_TRUE(testing::processEventsUntil([&] { return messageId("offert") && messageId("faktura"); }, 30s));
    const std::int64_t parent = *messageId("offert");

    const std::optional<std::int64_t> reply = newReply(parent);
    ASSERT_TRUE(reply);
    const Draft draft = *DraftStore(*store).draft(*reply);
    EXPECT_EQ(draft.subject, "Re: offert");
    EXPECT_EQ(draft.to, (std::vector<EmailAddress>{{"Bo Berg", "bo@example.org"}}));
    EXPECT_EQ(draft.inReplyTo, "<offert@example.org>");
    EXPECT_THAT(draft.bodyText, HasSubstr(" wrote:\n\nHej Anna, offert."));

    send(*reply, 1.0);
    // Inside the window nothing has left.
    EXPECT_TRUE(servers->sink().messages().empty());
    ASSERT_TRUE(testing::processEventsUntil([&] { return !servers->sink().messages().empty(); }, 30s));
    ASSERT_TRUE(testing::processEventsUntil([&] { return !DraftStore(*store).draft(*reply); }, 30s));
    EXPECT_TRUE(testing::processEventsUntil([&] { return model->pendingSends().entries().empty(); }, 10s));

    const auto received = servers->sink().messages();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].recipients, std::vector<std::string>{"bo@example.org"});
    EXPECT_THAT(received[0].content, HasSubstr("\r\nSubject: Re: offert\r\n"));
    EXPECT_THAT(received[0].content, HasSubstr("\r\nIn-Reply-To: <offert@example.org>\r\n"));
    EXPECT_THAT(received[0].content, HasSubstr("\r\nReferences: <offert@example.org>\r\n"));
    EXPECT_THAT(serverFetch("hdr", "Sent"), HasSubstr("In-Reply-To: <offert@example.org>"));
    EXPECT_THAT(serverFetch("flags hdr.message-id", "INBOX"), HasSubstr("\\Answered"));

    // The second reply is withdrawn inside its window: it never reaches the sink and is a draft
    // being written again.
    const std::int64_t second = *messageId("faktura");
    const std::optional<std::int64_t> withdrawn = newReply(second);
    ASSERT_TRUE(withdrawn);
    const PendingSend undoable = send(*withdrawn, 1.0);
    std::optional<std::optional<std::int64_t>> undone;
    model->pendingSends().undoSend(undoable, nullptr, [&](std::optional<std::int64_t> id) { undone = id; });
    ASSERT_TRUE(testing::processEventsUntil([&] { return undone.has_value(); }, 10s));
    EXPECT_EQ(*undone, withdrawn);
    EXPECT_TRUE(model->pendingSends().entries().empty());

    // Well past its window and the queue's next pass.
    testing::processEventsUntil([] { return false; }, 3s);
    EXPECT_EQ(servers->sink().messages().size(), 1u);
    const std::optional<Draft> back = DraftStore(*store).draft(*withdrawn);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->state, Draft::State::editing);
    EXPECT_EQ(DraftStore(*store).openDrafts().size(), 1u);
    EXPECT_THAT(serverFetch("hdr", "Sent"), Not(HasSubstr("Re: faktura")));
}

}  // namespace
}  // namespace corvane
