#pragma once

#include "App/AsyncResult.h"
#include "App/WorkQueue.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>

namespace corvane {

class AppContext;
class ComposeSession;
class ComposeStore;
class DraftStarter;
class Notices;
class OpenDrafts;
class PendingSends;

// Starts the compose windows' sessions and does their database work: reading a draft with what
// its window needs, then the sessions' saves, discards and sends, one after another on a worker
// of its own, so that a window's writes land in the order it made them, also after it closed.
//
// Lives on the GUI thread; every member is called there. shutdown(), which the destructor calls,
// lets the writes still queued finish: a draft closed just before quitting is still saved.
class ComposeSessions : public QObject {
    Q_OBJECT

public:
    using Opened = std::function<void(std::unique_ptr<ComposeSession>)>;
    using Write = std::function<std::int64_t(ComposeStore&)>;

    ComposeSessions(AppContext& context, DraftStarter& starter, OpenDrafts& openDrafts, PendingSends& pendingSends,
        Notices& notices, QObject* parent = nullptr);
    ~ComposeSessions() override;

    // The session of the draft, or nothing when the store is not open or the draft cannot be read
    // (at once while the store is not open); `done` runs while `receiver` exists.
    void open(std::int64_t draftId, QObject* receiver, Opened done);
    // Runs a session's write after those before it; `done` gets its number (a send's queued
    // operation) or its error on the GUI thread. Nothing runs before the store is open.
    void write(Write work, std::function<void(const AsyncResult<std::int64_t>&)> done);
    // Saves the waiting writes, then stops.
    void shutdown();

    OpenDrafts& openDrafts() noexcept { return openDrafts_; }
    PendingSends& pendingSends() noexcept { return pendingSends_; }
    Notices& notices() noexcept { return notices_; }

private:
    AppContext& context_;
    DraftStarter& starter_;
    OpenDrafts& openDrafts_;
    PendingSends& pendingSends_;
    Notices& notices_;
    WorkQueue work_{"utkastfönster", 1};
};

}  // namespace corvane
