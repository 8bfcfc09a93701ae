#pragma once

#include "App/StoreWork.h"
#include "Automation/UnsubscribeRequest.h"

#include <QObject>
#include <QUrl>

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>

namespace corvane {

class AppContext;
class Notices;

// Leaving a mailing list from the reader. A one-click list is left at once by its POST (posted
// on this object's worker, never on the GUI thread); a list that takes a mail or its web page
// first asks: the request waits in confirmation() until the user confirms or dismisses it, and
// also a failed POST falls back to that question. Every unsubscribe made is logged; outcomes are
// notices. Nothing happens while the store is not ready.
//
// GUI thread only.
class Unsubscribing : public QObject {
    Q_OBJECT

public:
    using TimePoint = std::chrono::system_clock::time_point;

    Unsubscribing(AppContext& context, Notices& notices, QObject* parent = nullptr);
    ~Unsubscribing() override;

    // Stops the worker; a POST under way is cancelled and no answer arrives afterwards.
    void shutdown();

    // Starts leaving the list of the message; a second call for a message still under way does
    // nothing. Silent for a message that is gone or offers no method.
    void unsubscribe(std::int64_t messageId);
    // Whether an unsubscribe started here for the message has not finished yet.
    bool isWorking(std::int64_t messageId) const { return working_.contains(messageId); }

    // The mail or web unsubscribe waiting for the user's answer.
    const std::optional<UnsubscribeRequest>& confirmation() const noexcept { return confirmation_; }
    // Clears the question first; a web request asks the views to open the page (openPage) and is
    // logged, a mail request is queued and logged in one write and its account woken. Takes a copy:
    // the request may be the question itself, which clearing destroys.
    void confirmUnsubscribe(UnsubscribeRequest request);
    // The user declined: nothing is written.
    void dismissConfirmation();

    // When the user last unsubscribed from the sender (letter case aside), as far as known: the
    // first ask reads the log and answers nothing until changed() says it has been read.
    std::optional<TimePoint> unsubscribedAt(const std::string& sender);

signals:
    // The confirmation, the working messages or a known unsubscribe date changed.
    void changed();
    // A confirmed web unsubscribe: the views hand the page to the user's browser.
    void openPage(const QUrl& url);

private:
    struct Outcome;

    void finish(std::int64_t messageId, const Outcome& outcome);
    // After a log write: the next ask reads the log again.
    void forgetDates();

    AppContext& context_;
    Notices& notices_;
    std::optional<UnsubscribeRequest> confirmation_;
    std::set<std::int64_t> working_;
    // By lower-cased sender; an entry without value is being read or was never unsubscribed.
    std::map<std::string, std::optional<TimePoint>> dates_;
    // Declared last: joined before the fields above go.
    StoreWork work_;
};

}  // namespace corvane
