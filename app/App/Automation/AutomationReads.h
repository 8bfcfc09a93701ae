#pragma once

#include "App/StoreWork.h"
#include "Automation/FollowUp.h"
#include "Automation/Screener.h"

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace corvane {

class AppContext;

// What the automation views read: the screener pane's settings and blocked senders, and the
// reader banners' screener state and follow-up reminder of one message. Reads run on this
// object's worker in the order asked; each answer reaches its receiver on the GUI thread, unless
// the receiver is gone. A failed read answers with the defaults (off, no folder, nothing listed).
// Nothing is read while the store is not ready.
//
// GUI thread only.
class AutomationReads : public QObject {
    Q_OBJECT

public:
    struct ScreenerPane {
        // Every account asked for.
        std::map<std::int64_t, Screener::Settings> settings;
        // Of all accounts, newest decision first.
        std::vector<Screener::Sender> blocked;
    };
    struct Banners {
        std::optional<Screener::Decision> screener;
        std::optional<FollowUp::Reminder> reminder;
    };

    explicit AutomationReads(AppContext& context, QObject* parent = nullptr);
    ~AutomationReads() override;

    // False, and no answer, while the store is not ready.
    bool screenerPane(std::vector<std::int64_t> accountIds, QObject* receiver, std::function<void(ScreenerPane)> done);
    bool banners(std::int64_t messageId, QObject* receiver, std::function<void(Banners)> done);
    void shutdown();
    // For tests.
    void waitUntilIdle() { work_.waitUntilIdle(); }

private:
    template <class Value, class Read>
    bool read(Read work, QObject* receiver, std::function<void(Value)> done);

    // Declared last: joined before the fields above go.
    StoreWork work_;
};

}  // namespace corvane
