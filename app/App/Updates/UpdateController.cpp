/*
 * Checks the update feed in the background and reports the result through signals. start() and
 * checkForUpdates() both go through check(), which runs fetch() on a worker thread with copies of
 * the transport, address and version; the result is then queued back to finish() on the
 * controller's own thread. The three flags are read and written on that thread alone, so they need
 * no lock.
 */
#include "App/Updates/UpdateController.h"

#include "Platform/Log.h"

#include <QMetaObject>

#include <chrono>
#include <utility>

namespace corvane {

namespace {

using Outcome = UpdateFeed::CheckResult::Outcome;

// Far more than any appcast needs; a longer answer is no feed of ours.
constexpr std::size_t maximumFeedBytes = 1024 * 1024;

UpdateFeed::CheckResult fetch(
    const HTTPTransport& transport, const std::string& address, const std::string& currentVersion, std::stop_token stop)
{
    URLRequest request;
    request.url = address;
    request.timeout = std::chrono::seconds(30);
    request.maximumResponseBytes = maximumFeedBytes;
    // An exception leaving the worker's thread function would end the process, so a failed request
    // is logged and becomes a default result, whose outcome is failed.
    try {
        const URLResponse response = transport.send(request, std::move(stop));
        auto result = UpdateFeed::evaluate(response.status, response.body, currentVersion);
        if (result.outcome == Outcome::failed) {
            Log::warning("updates",
                "Uppdateringsflödet gick inte att läsa (HTTP-status " + std::to_string(response.status) + ")");
        }
        return result;
    } catch (...) {
        Log::warning("updates", "Uppdateringsflödet kunde inte hämtas: " + Log::describe(std::current_exception()));
        return {};
    }
}

}  // namespace

UpdateController::UpdateController(
    HTTPTransport transport, std::optional<std::string> feedAddress, std::string currentVersion, QObject* parent)
    : QObject(parent)
    , transport_(std::move(transport))
    , feedAddress_(std::move(feedAddress))
    , currentVersion_(std::move(currentVersion))
{
}

UpdateController::~UpdateController() = default;

void UpdateController::start()
{
    if (started_) {
        return;
    }
    started_ = true;
    check(false);
}

void UpdateController::checkForUpdates()
{
    start();
    check(true);
}

void UpdateController::check(bool userInitiated)
{
    // Set before the checking_ test, so a user request made during a background fetch turns that
    // fetch's result into a notice.
    userWaiting_ = userWaiting_ || userInitiated;
    if (checking_) {
        return;
    }
    if (!feedAddress_) {
        finish({.outcome = Outcome::noUpdateHost});
        return;
    }
    checking_ = true;
    // The previous worker has posted its result already, so this join is immediate.
    worker_ = std::jthread(
        [this, transport = transport_, address = *feedAddress_, version = currentVersion_](std::stop_token stop) {
            auto result = fetch(transport, address, version, stop);
            if (stop.stop_requested()) {
                return;
            }
            // With this as the context object, Qt drops the queued call if the controller is
            // destroyed before it runs.
            QMetaObject::invokeMethod(
                this, [this, result] { finish(result); }, Qt::QueuedConnection);
        });
}

void UpdateController::finish(const UpdateFeed::CheckResult& result)
{
    // Both flags are reset before the signals go out, so a slot connected directly may start
    // another check.
    checking_ = false;
    const bool userInitiated = std::exchange(userWaiting_, false);
    if (result.outcome == Outcome::newerVersion || userInitiated) {
        emit noticeReady(result);
    }
    emit checkFinished(result);
}

}  // namespace corvane
