#pragma once

#include "App/Updates/UpdateFeed.h"
#include "Auth/HTTPTransport.h"

#include <QObject>

#include <optional>
#include <string>
#include <thread>

Q_DECLARE_METATYPE(corvane::UpdateFeed::CheckResult)

namespace corvane {

// Tells the user when the update feed lists a newer version than this build, with a link to
// read about it. It only reads the feed: installing is the package manager's business, so nothing
// is ever downloaded or run from here.
//
// Lives on the GUI thread; the feed is fetched on a worker thread of its own and the result is
// handed back through the event loop.
class UpdateController : public QObject {
    Q_OBJECT

public:
    // `feedAddress` absent: this build names no update host, so no check ever goes out.
    UpdateController(HTTPTransport transport, std::optional<std::string> feedAddress, std::string currentVersion,
        QObject* parent = nullptr);
    // Cancels a running fetch and waits for its thread.
    ~UpdateController() override;

    // Once per process: starts the updater with one background check. Later calls do nothing.
    void start();
    // The menu command: start(), then a check whose outcome is reported whatever it is. A check
    // already under way answers it instead of a second fetch.
    void checkForUpdates();

    bool isChecking() const { return checking_; }

signals:
    // A result the user should see: always a newer version; being up to date, or a failure, only
    // when the user asked.
    void noticeReady(const corvane::UpdateFeed::CheckResult& result);
    // After every check, reported or not.
    void checkFinished(const corvane::UpdateFeed::CheckResult& result);

private:
    void check(bool userInitiated);
    void finish(const UpdateFeed::CheckResult& result);

    HTTPTransport transport_;
    std::optional<std::string> feedAddress_;
    std::string currentVersion_;
    bool started_ = false;
    bool checking_ = false;
    bool userWaiting_ = false;
    // Declared last: destroyed first, so the worker has stopped before anything it reads goes.
    std::jthread worker_;
};

}  // namespace corvane
