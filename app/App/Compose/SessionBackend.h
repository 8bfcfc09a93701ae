#pragma once

#include "App/Compose/TimerScheduler.h"
#include "Compose/ComposeServices.h"
#include "Compose/Draft.h"
#include "Platform/Clock.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corvane {

class AppContext;
class ComposeSessions;
class DraftStarter;

// What a compose window needs of the store, read on a worker before the window's session starts.
struct ComposeSnapshot {
    Draft draft;
    std::vector<Account> accounts;
    std::vector<Identity> identities;
    std::optional<Message> parent;
    std::map<std::int64_t, std::string> signatures;
};

// A compose session's store, scheduler and host. The store answers reads from the snapshot and
// hands writes to the sessions' worker, in order, without waiting: a save is taken as done, and
// when it fails on the worker `saveFailed` is called on the GUI thread; a send is answered once
// the worker has queued it or the store has refused it (a refusal that comes after the session
// has gone becomes a notice).
class SessionBackend final : public ComposeStore, public ComposeHost {
public:
    SessionBackend(ComposeSnapshot snapshot, AppContext& context, ComposeSessions& sessions, DraftStarter& starter);

    ComposeStore& store() { return *this; }
    ComposeHost& host() { return *this; }
    ComposeScheduler& scheduler() { return scheduler_; }
    const Clock& clock() const;
    std::int64_t draftId() const { return snapshot_.draft.id.value_or(0); }
    // Called on the GUI thread when a save taken earlier failed; set by the session.
    std::function<void()> saveFailed;

    std::optional<Draft> draft(std::int64_t id) override;
    std::vector<Account> accounts() override;
    std::vector<Identity> allIdentities() override;
    std::optional<Message> message(std::int64_t id) override;
    std::string signature(std::int64_t accountId) override;
    Draft updateDraft(Draft draft, bool upload) override;
    void discardDraft(std::int64_t id) override;
    // Answers on the GUI thread once the worker has queued the send or the store refused it.
    void sendDraft(std::int64_t id, double delay, std::optional<std::chrono::system_clock::time_point> scheduledAt,
        std::optional<double> followUpAfter, std::chrono::system_clock::time_point now, SendAnswer answer) override;

    bool storeReady() const override;
    void kick(std::int64_t accountId) override;
    void didQueueSend(std::int64_t opId, std::int64_t draftId, const std::string& subject, std::int64_t accountId,
        double delay, std::optional<std::chrono::system_clock::time_point> scheduledAt) override;
    std::optional<std::filesystem::path> newDraftDirectory() override;
    std::optional<std::filesystem::path> draftsDirectory() const override;
    std::optional<ImageSize> imageSize(const std::filesystem::path& file) override;
    std::optional<double> numberSetting(const std::string& key) const override;

private:
    ComposeSnapshot snapshot_;
    AppContext& context_;
    ComposeSessions& sessions_;
    DraftStarter& starter_;
    TimerScheduler scheduler_;
    // Expires with this backend, so an answer that comes after its session knows.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace corvane
