#pragma once

#include "App/ClockTimer.h"

#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace corvane {

class AppContext;
class ListSelection;

// Marks the message the reader shows read, as the user default "markReadMode" says: "open" (also
// when absent or unknown) at once, "manual" never, "delay" after two seconds on the model's clock
// and only when that message is then still the one selected. A delay is not cancelled by a new
// selection; it only fails the selection test when it ends.
//
// GUI thread only.
class MarkRead {
public:
    enum class Mode { open, manual, delay };

    static constexpr std::chrono::seconds delay{2};

    // `markSeen` queues the read mark of the message.
    MarkRead(const AppContext& context, const ListSelection& list, std::function<void(std::int64_t)> markSeen);

    static Mode mode(const QString& value);

    // The reader shows the message unread for the first time in this showing.
    void shownUnread(std::int64_t messageId);

private:
    void expire(std::int64_t messageId);

    const AppContext& context_;
    const ListSelection& list_;
    std::function<void(std::int64_t)> markSeen_;
    // One timer per delay under way; a finished one is dropped when the next starts.
    std::vector<std::unique_ptr<ClockTimer>> delays_;
};

}  // namespace corvane
