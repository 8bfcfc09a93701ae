#pragma once

#include "App/AsyncResult.h"
#include "App/StoreWork.h"
#include "App/ScreenerBlockRequest.h"
#include "Automation/MailRule.h"
#include "Automation/Screener.h"
#include "CoreModel/Message.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace corvane {

class AppContext;
class ListSelection;
class MailStore;
class Notices;
class SidebarState;

// The automation commands: running the rules on demand, saving a rule, switching the screener,
// choosing its folder and deciding about senders. Each reaches the store on its own worker, off
// the GUI thread, one at a time in the order given, and reports back on the GUI thread: a notice,
// the selection where messages leave the list, the coordinator woken where actions were queued,
// and automationRevision raised so automation views reload. Nothing happens while the store is
// not ready, unless a command says otherwise.
//
// A field whose type compares equal signals only when a new value differs. GUI thread only.
class AutomationActions : public QObject {
    Q_OBJECT

public:
    AutomationActions(
        AppContext& context, ListSelection& list, SidebarState& sidebar, Notices& notices, QObject* parent = nullptr);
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
    // a folder through screenerBlockRequest (once the worker has found there is none).
    void blockSender(const Message& message);
    // Blocks with the folder the user chose for the request; the sheet clears the request.
    void confirmBlock(const ScreenerBlockRequest& request, std::int64_t folderId);
    void resetScreenerSender(const Screener::Sender& sender);

    // Raised by one after every screener decision and switch, follow-up change and wake-loop pass
    // that surfaced or answered a reminder; automation views reload on it.
    std::int64_t automationRevision() const noexcept { return automationRevision_; }
    void raiseRevision();
    // A block waiting for the folder sheet; the sheet clears it when it closes.
    const std::optional<ScreenerBlockRequest>& screenerBlockRequest() const noexcept { return screenerBlockRequest_; }
    void setScreenerBlockRequest(std::optional<ScreenerBlockRequest> request);

    // The localised text of a failed save.
    static QString saveFailure(std::exception_ptr error);

signals:
    void automationRevisionChanged();
    void screenerBlockRequestChanged();

private:
    // Blocks on the worker; without a folder given or stored, asks for one instead.
    void block(std::int64_t accountId, const std::string& address, std::optional<std::int64_t> folderId,
        std::int64_t messageId);
    bool showsScreener() const;

    AppContext& context_;
    ListSelection& list_;
    SidebarState& sidebar_;
    Notices& notices_;
    std::int64_t automationRevision_ = 0;
    std::optional<ScreenerBlockRequest> screenerBlockRequest_;
    // Declared last: joined before the fields above go.
    StoreWork work_;
};

}  // namespace corvane
