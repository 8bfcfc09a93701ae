#include "App/Notices.h"

#include "App/AppContext.h"
#include "App/FieldAssignment.h"

#include <QUuid>

#include <utility>

namespace corvane {

Notices::Notices(const AppContext& context, QObject* parent)
    : QObject(parent)
    , context_(context)
    , timer_(context.clock())
{
}

void Notices::setNotice(std::optional<Notice> notice)
{
    if (assign(notice_, std::move(notice))) {
        emit noticeChanged();
    }
}

void Notices::show(const QString& text, Notice::Style style)
{
    Notice notice{.id = QUuid::createUuid().toString(QUuid::WithoutBraces), .text = text, .style = style};
    const QString id = notice.id;
    setNotice(std::move(notice));
    // Only this notice is cleared: a newer one restarts the timer, and one cleared by another
    // writer stays cleared.
    timer_.start(
        Clock::after(context_.clock()->now(), std::chrono::duration<double>(noticeLifetime).count()), [this, id] {
            if (notice_ && notice_->id == id) {
                setNotice(std::nullopt);
            }
        });
}

void Notices::shutdown()
{
    timer_.cancel();
}

}  // namespace corvane
