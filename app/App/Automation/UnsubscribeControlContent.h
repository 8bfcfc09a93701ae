#pragma once

#include "Automation/UnsubscribeRequest.h"
#include "CoreModel/Message.h"

#include <QLocale>
#include <QString>

#include <chrono>
#include <optional>

namespace corvane {

// What the reader's unsubscribe control shows for a message, and the texts of the confirmation
// that asks before a mail or web unsubscribe: plain logic under the widgets, already localised.
struct UnsubscribeControlContent {
    enum class Kind {
        // The message offers no usable List-Unsubscribe method.
        hidden,
        // The user left the sender's list before: `text` says since when; no button.
        alreadyUnsubscribed,
        // The button (`text`), with progress and disabled while `working`.
        button,
    };

    Kind kind = Kind::hidden;
    QString text;
    QString tooltip;
    bool working = false;

    static UnsubscribeControlContent choose(const Message& message,
        std::optional<std::chrono::system_clock::time_point> unsubscribedAt, bool working,
        const QLocale& locale = QLocale());

    // The confirmation's title, its first button and its message for the request.
    static QString confirmationTitle();
    static QString confirmButton(const UnsubscribeRequest& request);
    // A web request names the page's host (percent-encoded), or the whole URL when it has none.
    static QString confirmationMessage(const UnsubscribeRequest& request);

    friend bool operator==(const UnsubscribeControlContent&, const UnsubscribeControlContent&) = default;
};

}  // namespace corvane
