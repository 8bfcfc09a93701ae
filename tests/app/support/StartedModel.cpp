/*
 * Starts an application model over a temporary folder and seeds its database for tests.
 * startModel() runs the event loop until the model has left its loading state, then keeps the
 * model's store. The add helpers write straight to that store and dereference it unchecked, so the
 * model must be started first. What they write bypasses the model, which is why a test calls
 * settle() before it looks at the model or its views.
 */
#include "StartedModel.h"

#include "FakeNetworkStatus.h"
#include "QtEventLoop.h"
#include "Storage/AccountStore.h"
#include "Storage/MessageStore.h"

namespace corvane::testing {

void StartedModel::startModel(Options options)
{
    // Needed before the model is made; processEventsUntil() below would create the application
    // only afterwards.
    ensureApplication();
    const StorageLocation location{folder.path() / options.dataFolder};
    // Stays unset for an empty option, since joining an empty path would name the temporary folder
    // itself.
    std::optional<std::filesystem::path> cache;
    if (!options.attachmentCache.empty()) {
        cache = folder.path() / options.attachmentCache;
    }
    model = std::make_unique<AppModel>(AppEnvironment{
        .dataLocation = [location] { return location; },
        .openDatabase = [this](const StorageLocation& at) { return AppDatabase::open(at, *clock); },
        .attachmentCache = [cache] { return cache; },
        .userDefault = std::move(options.userDefault),
        .setUserDefault = std::move(options.setUserDefault),
        .clock = clock,
        .services = {.network = std::make_shared<FakeNetworkStatus>(options.online),
            .buildEngine = std::move(options.buildEngine),
            .secrets = secrets,
            .clock = clock,
            .signIn = std::move(options.signIn),
            .openBrowser = std::move(options.openBrowser),
            .oneClickUnsubscriber = options.oneClickUnsubscriber.value_or(OneClickUnsubscriber::live())},
    });
    model->start();
    // Any state but loading ends the wait, so a failed start is reported by the next assertion at
    // once, not after the timeout.
    ASSERT_TRUE(processEventsUntil([&] { return model->context().state().kind() != AppModel::State::Kind::loading; }));
    ASSERT_EQ(model->context().state().kind(), AppModel::State::Kind::ready);
    store = *model->context().state().store();
}

void StartedModel::startModel()
{
    startModel(Options{});
}

void StartedModel::TearDown()
{
    // The model goes first, so events posted by its destruction are handled here and not in the
    // next test.
    model.reset();
    processPendingEvents();
}

std::function<QVariant(const QString&)> StartedModel::defaultsFrom(const std::map<QString, QVariant>& defaults)
{
    // Captured by reference, so a test can change the map after the start. An absent key gives an
    // invalid QVariant, as the default in Options does.
    return [&defaults](const QString& key) {
        const auto found = defaults.find(key);
        return found == defaults.end() ? QVariant() : found->second;
    };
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
    // For the path "Work" the strings passed are "remote-Work", "Work" and "Work".
    return *AccountStore(*store).save(Mailbox(std::nullopt, accountId, "remote-" + path, path, path, role)).id;
}

std::int64_t StartedModel::addMessage(
    std::int64_t accountId, std::int64_t mailboxId, const std::function<void(Message&)>& adjust)
{
    // Counted up before use, so the first message is "r1". One counter serves all accounts and
    // mailboxes, which keeps remote ids and headers distinct.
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

void StartedModel::show(const std::vector<std::int64_t>& ids)
{
    std::vector<MessageSummary> rows;
    for (const std::int64_t id : ids) {
        const std::optional<Message> message = MessageStore(*store).message(id);
        // An unknown id fails the test but is skipped, so the remaining rows are still shown.
        EXPECT_TRUE(message) << "no message " << id;
        if (message) {
            rows.push_back(MessageSummary{.id = id,
                .accountId = message->accountId,
                .subject = message->subject,
                .date = message->date,
                .isSeen = message->isSeen,
                .isFlagged = message->isFlagged});
        }
    }
    model->list().setVisibleRows(std::move(rows));
}

void StartedModel::settle()
{
    // The wait comes first, so that anything the observations post to this thread is already
    // queued when the events are run.
    store->database()->reader().waitForObservations();
    processPendingEvents();
}

}  // namespace corvane::testing
