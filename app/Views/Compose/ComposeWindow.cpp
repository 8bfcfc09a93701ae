/*
 * Shows a loading page until the application state is known, then opens the draft's session and
 * replaces the page with a ComposeView, or with a notice when no session comes back.
 * startWhenReady() asks for the session and opened() receives it, once per window. The window owns
 * the session, while the view, its menus and their callbacks merely refer to it, so the view must
 * be destroyed first. A pending request for the template picker is taken up after either outcome.
 */
#include "Views/Compose/ComposeWindow.h"

#include "App/AppModel.h"
#include "App/Compose/ComposeSession.h"
#include "Views/Automation/FollowUpMenu.h"
#include "Views/Automation/SendLaterMenu.h"
#include "Views/Compose/ComposeFooter.h"
#include "Views/Compose/ComposeView.h"
#include "Views/Icons.h"
#include "Views/PlainLabel.h"

#include <QLabel>
#include <QProgressBar>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace corvane {

namespace {

QWidget* loading()
{
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    auto* bar = new QProgressBar;
    // An equal minimum and maximum of 0 turns the bar into a busy indicator without a percentage.
    bar->setRange(0, 0);
    bar->setMaximumWidth(200);
    auto* label = new PlainLabel(qtTrId("state.loading"));
    column->addStretch();
    column->addWidget(bar, 0, Qt::AlignHCenter);
    column->addWidget(label, 0, Qt::AlignHCenter);
    column->addStretch();
    return page;
}

QWidget* missingNotice()
{
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    auto* symbol = new PlainLabel;
    symbol->setPixmap(Icons::icon("envelope.badge.shield.half.filled").pixmap(48, 48));
    auto* title = new PlainLabel(qtTrId("compose.missing.title"));
    QFont bold = title->font();
    bold.setBold(true);
    // Scales the default font, so a 10 point label gets a 13 point title.
    bold.setPointSizeF(bold.pointSizeF() * 1.3);
    title->setFont(bold);
    auto* description = new PlainLabel(qtTrId("compose.missing.description"));
    description->setWordWrap(true);
    description->setAlignment(Qt::AlignCenter);
    column->addStretch();
    column->addWidget(symbol, 0, Qt::AlignHCenter);
    column->addWidget(title, 0, Qt::AlignHCenter);
    column->addWidget(description);
    column->addStretch();
    return page;
}

}  // namespace

ComposeWindow::ComposeWindow(AppModel& model, std::int64_t draftId, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , draftId_(draftId)
    , stack_(new QStackedLayout(this))
    , notice_(missingNotice())
{
    setMinimumSize(minimumSize);
    // The first widget added to a stacked layout becomes the current one, so the loading page has
    // to precede the notice.
    stack_->addWidget(loading());
    stack_->addWidget(notice_);
    // Connected before start() so that no state change is missed. The direct call below covers a
    // model that was ready already, which may send no further signal.
    connect(&model_.context(), &AppContext::stateChanged, this, &ComposeWindow::startWhenReady);
    model_.start();
    startWhenReady();
}

// Left to Qt, the view would be deleted as a child by the QWidget base, after the members and thus
// after the session it refers to. When no session was opened the pointer is null and the delete
// does nothing.
ComposeWindow::~ComposeWindow()
{
    // The view goes before the session it shows; the session then saves or discards the draft.
    delete view_;
    view_ = nullptr;
}

void ComposeWindow::openTemplatePicker()
{
    if (view_) {
        view_->openTemplatePicker();
    }
}

// May be called on many state changes; requested_ lets one of them through. Any state other than
// loading goes ahead, and a draft that cannot be opened ends in the notice.
void ComposeWindow::startWhenReady()
{
    if (requested_) {
        return;
    }
    const auto kind = model_.context().state().kind();
    if (kind == AppContext::State::Kind::loading) {
        return;
    }
    requested_ = true;
    model_.composeSessions().open(
        draftId_, this, [this](std::unique_ptr<ComposeSession> session) { opened(std::move(session)); });
}

void ComposeWindow::opened(std::unique_ptr<ComposeSession> session)
{
    if (!session) {
        missing_ = true;
        stack_->setCurrentWidget(notice_);
        // Taken here as well, so the request does not linger; openTemplatePicker() then finds no
        // view and does nothing.
        takeTemplatePickerRequest();
        return;
    }
    session_ = std::move(session);
    view_ = new ComposeView(*session_, model_.recipientSuggestions(), [this] { window()->close(); });
    addSendMenus();
    StoredTexts* texts = &model_.storedTexts();
    view_->setTemplateSource({
        .load =
            [texts](QObject* receiver, std::function<void(std::vector<TemplateText>)> done) {
                // A store that is not ready or a failed read lists no templates.
                const bool started = texts->templates(
                    receiver, [done](const AsyncResult<std::vector<TemplateText>>& result) {
                        done(result.succeeded() ? result.value() : std::vector<TemplateText>());
                    });
                // The callback answers a read that has started; one that could not start is
                // answered here with an empty list.
                if (!started) {
                    done({});
                }
            },
        .manage = [this] {
            // Looked up when the link is used, so a handler set after this point still works.
            if (openSettings_) {
                openSettings_();
            }
        },
    });
    stack_->addWidget(view_);
    stack_->setCurrentWidget(view_);
    model_.openDrafts().refresh();
    takeTemplatePickerRequest();
}

// Takes the request only if it names this draft: with 42 requested, the window for draft 7 leaves
// it alone. It is cleared before the timer starts, so it is served once, and the timer is dropped
// if the window goes first.
void ComposeWindow::takeTemplatePickerRequest()
{
    DraftStarter& starter = model_.draftStarter();
    if (starter.openTemplatePickerForDraft() != draftId_) {
        return;
    }
    starter.setOpenTemplatePickerForDraft(std::nullopt);
    QTimer::singleShot(templatePickerDelay, this, &ComposeWindow::openTemplatePicker);
}

// Scheduled sends go through the view's sendAt(), so they get the same questions and closing as
// the send button. The captured view pointer stays valid because the menu sits in that view's
// footer.
void ComposeWindow::addSendMenus()
{
    view_->footer()->addBeforeSend(new FollowUpMenu(*session_));
    ScheduledSends* scheduled = &model_.scheduledSends();
    ComposeView* view = view_;
    view_->footer()->addBeforeSend(new SendLaterMenu(*session_,
        {[scheduled](std::int64_t accountId) { return scheduled->scheduledSendMode(accountId); },
            [view](SendLaterMenu::TimePoint at) { return view->sendAt(at); }, model_.context().clock()}));
}

}  // namespace corvane
