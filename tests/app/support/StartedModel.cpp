#include "StartedModel.h"

#include "../App/QtEventLoop.h"
#include "FakeNetworkStatus.h"
#include "Storage/AccountStore.h"
#include "Storage/MessageStore.h"

namespace corvane::testing {

void StartedModel::startModel(Options options)
{
    ensureApplication();
    const StorageLocation location{folder.path() / options.dataFolder};
    std::optional<std::filesystem::path> cache;
    if (!options.attachmentCache.empty()) {
        cache = folder.path() / options.attachmentCache;
    }
    model = std::make_unique<AppModel>(AppModel::Environment{
        .dataLocation = [location] { return location; },
        .openDatabase = [this](const StorageLocation& at) { return AppDatabase::open(at, *clock); },
        .attachmentCache = [cache] { return cache; },
        .userDefault = std::move(options.userDefault),
        .clock = clock,
        .services = {.network = std::make_shared<FakeNetworkStatus>(false),
            .buildEngine = std::move(options.buildEngine),
            .secrets = secrets,
            .clock = clock},
    });
    model->start();
    ASSERT_EQ(model->state().kind(), AppModel::State::Kind::ready);
    store = *model->state().store();
}

void StartedModel::startModel()
{
    startModel(Options{});
}

void StartedModel::TearDown()
{
    model.reset();
    processPendingEvents();
}

std::int64_t StartedModel::addAccount(const std::string& email, AccountKind kind, const std::string& color)
{
    return *AccountStore(*store)
                .save(Account{.kind = kind,
                    .email = email,
                    .displayName = "",
                    .color = color,
                    .status = AccountStatus::active,
                    .createdAt = clock->now()})
                .id;
}

std::int64_t StartedModel::addMailbox(std::int64_t accountId, const std::string& path, MailboxRole role)
{
    return *AccountStore(*store).save(Mailbox(std::nullopt, accountId, "remote-" + path, path, path, role)).id;
}

std::int64_t StartedModel::addMessage(
    std::int64_t accountId, std::int64_t mailboxId, const std::function<void(Message&)>& adjust)
{
    const std::string number = std::to_string(++messages);
    Message message{.accountId = accountId,
        .remoteId = "r" + number,
        .messageIdHeader = "<m" + number + "@example.org>",
        .subject = "Subject " + number,
        .fromName = "Sender",
        .fromAddr = "sender@example.org",
        .date = clock->now()};
    if (adjust) {
        adjust(message);
    }
    SearchDocument document(
        message.subject, (message.fromName ? *message.fromName + " " : "") + message.fromAddr, "", "", "");
    return MessageStore(*store)
        .insertBatch({MessageStore::BatchItem{
            .message = std::move(message), .mailboxIds = {mailboxId}, .document = std::move(document)}})
        .front();
}

void StartedModel::settle()
{
    store->database()->reader().waitForObservations();
    processPendingEvents();
}

}  // namespace corvane::testing
