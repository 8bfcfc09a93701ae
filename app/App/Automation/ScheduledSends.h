#pragma once

#include "App/LiveQuery.h"
#include "App/StoreWork.h"
#include "Automation/ScheduledSend.h"

#include <QObject>

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

namespace corvane {

class AppContext;
class Notices;
class OpenDrafts;
class PendingSends;
class SidebarState;

// What the scheduled list and the send-later menu do with a scheduled message: withdraw it, send
// it now, move it, and ask how an account's sends are held. A queued send is changed in the store;
// one the provider holds is cancelled through the account's engine. Outcomes are notices; the store
// calls run on this object's worker.
//
// GUI thread only.
class ScheduledSends : public QObject {
    Q_OBJECT

public:
    ScheduledSends(AppContext& context, const SidebarState& sidebar, Notices& notices, PendingSends& pendingSends,
        OpenDrafts& openDrafts, QObject* parent = nullptr);
    ~ScheduledSends() override;

    // A queued send leaves its undo banner and returns to the drafts (draftReturned, no notice) or
    // is too late; a provider-held one is asked back from the provider and its record goes once
    // the provider has answered, its follow-up only when the message came back.
    void cancelScheduled(const ScheduledSend::Item& item);
    // Queued sends only: due at once, and the account's queue is woken.
    void sendScheduledNow(const ScheduledSend::Item& item);
    // Queued sends only: moved to `to`, and the account's queue is woken.
    void reschedule(const ScheduledSend::Item& item, std::chrono::system_clock::time_point to);
    // Every scheduled send of every account, earliest first, kept current; the time of day is
    // taken at each read. Nothing while the store is not ready.
    std::unique_ptr<LiveQuery<std::vector<ScheduledSend::Item>>> scheduledItems() const;
    // By the account's kind and address; local for an account the sidebar does not know.
    ScheduledSend::Mode scheduledSendMode(std::int64_t accountId) const;
    void shutdown();

signals:
    // A withdrawn send's draft is editable again; the windows reopen it.
    void draftReturned(std::int64_t draftId);

private:
    void cancelQueued(std::int64_t opId);
    void cancelProviderHeld(std::int64_t outboxId);
    void kick(std::int64_t accountId);

    AppContext& context_;
    const SidebarState& sidebar_;
    Notices& notices_;
    PendingSends& pendingSends_;
    OpenDrafts& openDrafts_;
    // Declared last: joined before the fields above go.
    StoreWork work_;
};

}  // namespace corvane
