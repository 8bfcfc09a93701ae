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
// screener, choosing its folder and deciding about senders. Each reaches the store through the
// worker, off the GUI thread, and reports back on the GUI thread: a notice (the model's), the
// selection where messages leave the list, the coordinator woken where actions were queued, and
// the model's automationRevision raised so automation views reload. Nothing happens while the
// model's store is not ready, unless a command says otherwise.
//
// Lives on the GUI thread; every member is called there. The model owns it and the worker, and
// stops the worker before either goes.
class AutomationActions : public QObject {
    Q_OBJECT

public:
    AutomationActions(AppModel& model, WorkQueue& worker, std::shared_ptr<const Clock> clock, QObject* parent = nullptr);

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

    const std::optional<ScreenerBlockRequest>& screenerBlockRequest() const noexcept { return screenerBlockRequest_; }
    void setScreenerBlockRequest(std::optional<ScreenerBlockRequest> request);

    // The localised text of a failed save.
    static QString saveFailure(std::exception_ptr error);

signals:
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
    WorkQueue& worker_;
    const std::shared_ptr<const Clock> clock_;
    std::optional<ScreenerBlockRequest> screenerBlockRequest_;
};

}  // namespace corvane
