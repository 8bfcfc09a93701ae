#pragma once

#include "App/ClockTimer.h"
#include "App/Compose/PendingSend.h"
#include "App/WorkQueue.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <vector>

namespace corvane {

class AppContext;
class Notices;
class OpenDrafts;
class SidebarState;

// The sends that can still be withdrawn: one entry per queued send from the moment it is queued
// until half a second after its undo window ends (on the injected clock), and the undo that
// withdraws one. An entry leaves on undo only when its draft came back: when the queue has
// already taken the send, or withdrawing fails, it stays, a notice says so and the log says why,
// so the user is never told a message was withdrawn while it goes out.
//
// Lives on the GUI thread; every member is called there. The mail service outlives its work:
// shutdown(), which the destructor calls, stops the timer and the worker, and the model calls it
// before the service goes.
class PendingSends : public QObject {
    Q_OBJECT

public:
    using Done = std::function<void(std::optional<std::int64_t>)>;

    // How long an entry outlives its undo window.
    static constexpr std::chrono::milliseconds grace{500};

    // The sidebar's accounts decide by their kind how a scheduled send is held; a failed undo is
    // a notice; a send leaving the drafts or coming back makes the open drafts count again.
    PendingSends(AppContext& context, const SidebarState& sidebar, Notices& notices, OpenDrafts& openDrafts,
        QObject* parent = nullptr);
    ~PendingSends() override;

    // In the order the sends were queued.
    const std::vector<PendingSend>& entries() const noexcept { return entries_; }
    // The compose window queued a send with this undo delay in seconds: adds its entry and wakes
    // the account's queue now and again when the entry ends.
    void didQueueSend(std::int64_t opId, std::int64_t draftId, QString subject, std::int64_t accountId, double delay,
        std::optional<std::chrono::system_clock::time_point> scheduledAt);
    // Withdraws the send; `done` gets the draft that is editable again, or nothing (while `receiver`
    // exists; nothing for receiver means this object alone). A second undo of the same send while
    // the first runs, or any undo before the database is open, answers nothing and does nothing.
    void undoSend(const PendingSend& pending, QObject* receiver, Done done);
    // Drops the send's entry (its undo banner), as when the scheduled list withdraws it.
    void discard(std::int64_t opId) { remove(opId); }
    void shutdown();

signals:
    void entriesChanged();

private:
    struct Alarm {
        std::chrono::system_clock::time_point at;
        std::int64_t opId;
        std::int64_t accountId;
    };
    void remove(std::int64_t opId);
    void armTimer();
    void alarmsDue();
    // Wakes the account's queue; nothing without the mail service.
    void kick(std::int64_t accountId);

    AppContext& context_;
    const SidebarState& sidebar_;
    Notices& notices_;
    OpenDrafts& openDrafts_;
    std::vector<PendingSend> entries_;
    std::vector<Alarm> alarms_;
    std::set<std::int64_t> undoing_;
    ClockTimer timer_;
    WorkQueue work_{"ångra skicka", 1};
};

}  // namespace corvane
