/*
 * Marks a shown unread message as seen at once, after a delay or not at all, as the user's setting
 * says. The setting is read each time a message is shown, so a change applies from the next one.
 */
#include "App/Reader/MarkRead.h"

#include "App/AppContext.h"
#include "App/ListSelection.h"

#include <algorithm>

namespace corvane {

MarkRead::MarkRead(const AppContext& context, const ListSelection& list, std::function<void(std::int64_t)> markSeen)
    : context_(context)
    , list_(list)
    , markSeen_(std::move(markSeen))
{
}

// An unset or unknown value means open.
MarkRead::Mode MarkRead::mode(const QString& value)
{
    if (value == QLatin1String("manual")) {
        return Mode::manual;
    }
    if (value == QLatin1String("delay")) {
        return Mode::delay;
    }
    return Mode::open;
}

void MarkRead::shownUnread(std::int64_t messageId)
{
    switch (mode(context_.userDefault(QStringLiteral("markReadMode")).toString())) {
    case Mode::manual:
        return;
    case Mode::open:
        markSeen_(messageId);
        return;
    case Mode::delay: {
        // Timers that have run out are cleared here, when the next delay starts; those still
        // running keep counting for their own messages.
        std::erase_if(delays_, [](const std::unique_ptr<ClockTimer>& timer) { return !timer->isActive(); });
        auto timer = std::make_unique<ClockTimer>(context_.clock());
        timer->start(context_.clock()->now() + delay, [this, messageId] { expire(messageId); });
        delays_.push_back(std::move(timer));
        return;
    }
    }
}

// The selection is checked when the delay ends: if 7 was shown but 8, or both 7 and 8, are
// selected by then, 7 stays unread.
void MarkRead::expire(std::int64_t messageId)
{
    const std::set<std::int64_t>& selected = list_.selectedMessageIds();
    if (selected.size() == 1 && *selected.begin() == messageId) {
        markSeen_(messageId);
    }
}

}  // namespace corvane
