#pragma once

#include "App/Automation/AutomationReads.h"
#include "CoreModel/Message.h"

#include <QString>
#include <QWidget>

#include <optional>

namespace corvane {

class AppModel;

// The reader's automation banners for the shown message: the screener's approve-or-block
// question while its sender waits, and the follow-up reminder of a sent message (remove while it
// waits; remind again or done once due). What they show is read again when another message is
// shown, when the automation revision moves and when the number of waiting senders changes;
// answers for an older key are dropped. Takes no room while it shows nothing. GUI thread.
class AutomationBanners : public QWidget {
    Q_OBJECT

public:
    AutomationBanners(AppModel& model, QWidget* parent = nullptr);

    // Reads anew only when the message's id differs from the one shown.
    void setMessage(std::optional<Message> message);

private:
    // The message id, the automation revision and the pending count: what the read is for.
    QString key() const;
    void reload();
    void rebuild(const AutomationReads::Banners& loaded);
    QWidget* screenerBanner(const QString& detail);
    QWidget* followUpBanner(const FollowUp::Reminder& reminder, bool due, const QString& symbol, const QString& text);

    AppModel& model_;
    std::optional<Message> message_;
    QString loadedFor_;
};

}  // namespace corvane
