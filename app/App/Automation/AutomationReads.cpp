/*
 * Reads the automation views' data on a worker and hands each answer to its receiver. The public
 * reads build a value from the store and pass it through the private template, which guards
 * delivery. Inside a read, the single store calls go through a helper that replaces a failure with
 * a default, so one failing part does not cost the receiver the others.
 */
#include "App/Automation/AutomationReads.h"

#include "App/StoreWorkRun.h"
#include "Automation/FollowUpStore.h"
#include "Automation/ScreenerStore.h"
#include "Platform/Log.h"

#include <utility>

namespace corvane {

namespace {

constexpr std::string_view logCategory = "app";

// The value of one read, or its default after logging why it failed.
template <class Read>
auto orDefault(const char* what, Read read) -> decltype(read())
{
    // Caught here because an exception that left the work would make the whole result fail, and
    // read() does not call done for a failed result.
    try {
        return read();
    } catch (...) {
        Log::warning(logCategory, std::string(what) + ": " + Log::describe(std::current_exception()));
        // A value-initialised result: an empty optional or list, or default settings.
        return {};
    }
}

}  // namespace

AutomationReads::AutomationReads(AppContext& context, QObject* parent)
    : QObject(parent)
    , work_(context, *this, "automationsläsningen")
{
}

AutomationReads::~AutomationReads()
{
    shutdown();
}

void AutomationReads::shutdown()
{
    work_.shutdown();
}

template <class Value, class Read>
bool AutomationReads::read(Read work, QObject* receiver, std::function<void(Value)> done)
{
    // Passes on whether the work was accepted; when it is false, done is not called.
    return work_.run<Value>(std::move(work),
        [receiver = QPointer<QObject>(receiver), done = std::move(done)](const AsyncResult<Value>& result) {
            // The QPointer turns null when the receiver is destroyed, so done may use the receiver
            // without checking it.
            if (receiver && result.succeeded()) {
                done(result.value());
            }
        });
}

bool AutomationReads::screenerPane(
    std::vector<std::int64_t> accountIds, QObject* receiver, std::function<void(ScreenerPane)> done)
{
    return read<ScreenerPane>(
        [accountIds = std::move(accountIds)](const MailStore& store) {
            const ScreenerStore screener(store);
            ScreenerPane pane;
            // Accounts are read one by one, so a failure gives that account default settings and
            // leaves the others as stored. A repeated id ends up as one entry.
            for (const std::int64_t accountId : accountIds) {
                pane.settings[accountId] = orDefault(
                    "Screenerns inställningar kunde inte läsas", [&] { return screener.screenerSettings(accountId); });
            }
            // No account is named, so the blocked senders of all accounts are listed.
            pane.blocked = orDefault("Blockerade avsändare kunde inte läsas",
                [&] { return screener.screenerSenders(std::nullopt, Screener::Decision::blocked); });
            return pane;
        },
        receiver, std::move(done));
}

bool AutomationReads::banners(std::int64_t messageId, QObject* receiver, std::function<void(Banners)> done)
{
    return read<Banners>(
        [messageId](const MailStore& store) {
            return Banners{
                .screener = orDefault("Meddelandets screenerläge kunde inte läsas",
                    [&] { return ScreenerStore(store).screenerState(messageId); }),
                .reminder = orDefault("Meddelandets uppföljning kunde inte läsas",
                    [&] { return FollowUpStore(store).followUp(messageId); }),
            };
        },
        receiver, std::move(done));
}

}  // namespace corvane
