#pragma once

#include "App/ClockTimer.h"
#include "App/PendingSend.h"
#include "App/WorkQueue.h"
#include "CoreModel/Account.h"
#include "Storage/MailStore.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace corvane {

class MailService;

// The sends that can still be withdrawn: one entry per queued send from the moment it is queued
// until half a second after its undo window ends (on the injected clock), and the undo that
// withdraws one. An entry leaves on undo only when its draft came back: when the queue has
// already taken the send, or withdrawing fails, it stays, a notice says so and the log says why,
// so the user is never told a message was withdrawn while it goes out.
//
// Lives on the GUI thread; every member is called there. The mail service outlives it:
// shutdown(), which the destructor calls, stops the timer and the worker first.
class PendingSends : public QObject {
    Q_OBJECT

public:
    using Done = std::function<void(std::optional<std::int64_t>)>;
    // The loaded account with that id, whose kind decides how a scheduled send is held.
    using AccountLookup = std::function<std::optional<Account>(std::int64_t)>;

    // How long an entry outlives its undo window.
    static constexpr std::chrono::milliseconds grace{500};

    PendingSends(MailStore store, MailService& mail, std::shared_ptr<const Clock> clock, AccountLookup account,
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
    // the first runs answers nothing and does nothing.
    void undoSend(const PendingSend& pending, QObject* receiver, Done done);
    void shutdown();

signals:
    void entriesChanged();
    // A send left the drafts being written or came back to them.
    void draftsChanged();
    // The undo failed; the text is localised.
    void noticeRequested(const QString& text);

private:
    struct Alarm {
        std::chrono::system_clock::time_point at;
        std::int64_t opId;
        std::int64_t accountId;
    };
    void remove(std::int64_t opId);
    void armTimer();
    void alarmsDue();

    MailStore store_;
    MailService& mail_;
    std::shared_ptr<const Clock> clock_;
    AccountLookup account_;
    std::vector<PendingSend> entries_;
    std::vector<Alarm> alarms_;
    std::set<std::int64_t> undoing_;
    ClockTimer timer_;
    WorkQueue work_{"ångra skicka", 1};
};

}  // namespace corvane
