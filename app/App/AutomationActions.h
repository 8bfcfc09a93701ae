#pragma once

#include "App/AsyncResult.h"
#include "App/ScreenerBlockRequest.h"
#include "App/WorkQueue.h"
#include "Automation/MailRule.h"
#include "Automation/Screener.h"
#include "CoreModel/Message.h"
#include "Platform/Clock.h"

#include <QMetaObject>
#include <QObject>
#include <QString>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>

namespace corvane {

class AppModel;

// The model's automation commands: running the rules on demand, saving a rule, switching the
// screener, choosing its folder and deciding about senders. Each reaches the store on its own
// worker, off the GUI thread, one at a time in the order given, and reports back on the GUI
// thread: a notice (the model's), the selection where messages leave the list, the coordinator
// woken where actions were queued, and automationRevision raised so automation views reload.
// Nothing happens while the model's store is not ready, unless a command says otherwise. The few
// reads that decide what a command does (the screener folder, which listed messages share the
// sender) are short ones on the store's reader, made at once.
//
// A field whose type compares equal signals only when a new value differs. Lives on the GUI
// thread; every member is called there.
class AutomationActions : public QObject {
    Q_OBJECT

public:
    // Reads and changes the model's selection, sidebar values and notice.
    AutomationActions(AppModel& model, std::shared_ptr<const Clock> clock, QObject* parent = nullptr);
    // shutdown().
    ~AutomationActions() override;

    // Stops the worker: the write under way finishes, those queued are dropped, and no answer
    // reaches the model afterwards.
    void shutdown();

    // The rule (every enabled one without an id) over the inboxes of all active accounts; then
    // every account is woken and the matched messages are counted in a notice.
    void runRulesNow(std::optional<std::int64_t> ruleId);
    // Answers on the GUI thread with nothing once stored, else with the text that says why not:
    // the reason of a refused rule, a general failure for any other error.
    void saveRule(MailRule rule, std::function<void(std::optional<QString> error)> done);

    void setScreener(std::int64_t accountId, bool enabled);
    void setScreenerFolder(std::int64_t accountId, std::int64_t mailboxId);
    // Allows the message's sender; in the screener list the selection moves past its messages.
    void approveSender(const Message& message);
    // Blocks the message's sender into the account's screener folder, or, without one, asks for
    // a folder through screenerBlockRequest.
    void blockSender(const Message& message);
    // Blocks with the folder the user chose for the request; the sheet clears the request.
    void confirmBlock(const ScreenerBlockRequest& request, std::int64_t folderId);
    void resetScreenerSender(const Screener::Sender& sender);

    // Raised by one after every screener decision and switch; automation views reload on it.
    std::int64_t automationRevision() const noexcept { return automationRevision_; }
    // A block waiting for the folder sheet; the sheet clears it when it closes.
    const std::optional<ScreenerBlockRequest>& screenerBlockRequest() const noexcept { return screenerBlockRequest_; }
    void setScreenerBlockRequest(std::optional<ScreenerBlockRequest> request);

    // The localised text of a failed save.
    static QString saveFailure(std::exception_ptr error);

signals:
    void automationRevisionChanged();
    void screenerBlockRequestChanged();

private:
    // Runs `work` with the store on the worker and hands its result to `done` on the GUI thread.
    template <class Value, class Work, class Done>
    void run(Work work, Done done);
    // The visible messages of the same account and sender, with the message itself.
    std::set<std::int64_t> senderMessageIds(const Message& message) const;
    void block(std::int64_t accountId, const std::string& address, std::optional<std::int64_t> folderId,
        const std::set<std::int64_t>& removing);
    void raiseRevision();
    // The shown name of the mailbox in the account trees; empty when no tree holds it.
    QString folderTitle(std::optional<std::int64_t> mailboxId) const;

    AppModel& model_;
    const std::shared_ptr<const Clock> clock_;
    std::int64_t automationRevision_ = 0;
    std::optional<ScreenerBlockRequest> screenerBlockRequest_;
    // Set by shutdown(): answers still on their way to the GUI thread are dropped.
    bool stopped_ = false;
    // Declared last: joined before the fields above go.
    WorkQueue worker_{"automationskön", 1};
};

}  // namespace corvane
