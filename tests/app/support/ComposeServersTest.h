#pragma once

// A fixture base: the application model over a private Dovecot with its submission service and an
// SMTP sink, on the real clock, with one IMAP account syncing two messages ("offert", "faktura").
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

namespace corvane::testing {

using namespace std::chrono_literals;

inline std::string incoming(const std::string& subject)
{
    return "From: Bo Berg <bo@example.org>\r\nTo: anna@example.org\r\nSubject: " + subject
        + "\r\nDate: Tue, 4 Mar 2025 10:00:00 +0100\r\nMessage-ID: <" + subject + "@example.org>\r\n\r\nHej Anna, "
        + subject + ".\r\n";
}

class ComposeServersTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        corvane::testing::ensureApplication();
        Translations::install(*QCoreApplication::instance(), QLocale(QLocale::English));
        servers = std::make_unique<corvane::testing::MailServers>();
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
            // The shortest undo window, so that a send from the window goes out soon.
            .userDefault = [](const QString& key) { return key == "undoSendSeconds" ? QVariant(5) : QVariant(); },
            .clock = clock,
            .services = {.network = std::make_shared<corvane::testing::FakeNetworkStatus>(true),
                .buildEngine = ProviderEngines::builder(imap, smtp),
                .secrets = secrets,
                .clock = clock,
                .verifyIMAP = imap,
                .verifySMTP = smtp},
        });
        model->start();
        ASSERT_TRUE(corvane::testing::processEventsUntil(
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
        corvane::testing::processPendingEvents();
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
        EXPECT_TRUE(corvane::testing::processEventsUntil([&] { return created.has_value(); }, 30s));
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

    static inline std::unique_ptr<corvane::testing::MailServers> servers;

    corvane::testing::TemporaryDirectory folder;
    std::shared_ptr<SystemClock> clock = std::make_shared<SystemClock>();
    std::shared_ptr<corvane::testing::InMemorySecretStore> secrets = std::make_shared<corvane::testing::InMemorySecretStore>();
    std::unique_ptr<AppModel> model;
    std::optional<MailStore> store;
    std::int64_t account = 0;
};

}  // namespace corvane::testing
