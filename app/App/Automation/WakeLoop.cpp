/*
 * Runs a repeating cycle: a pass over the store on the worker, its answer handled here, then a
 * timer that starts the next pass. Each start or stop raises generation_, and both the answer and
 * the timer call carry the number they were made under, so an answer from an older cycle returns
 * before it touches mail, revision or timer.
 */
#include "App/Automation/WakeLoop.h"

#include "App/AppContext.h"
#include "App/StoreWorkRun.h"
#include "App/AutomationActions.h"
#include "App/MailService.h"
#include "Automation/WakePass.h"

namespace corvane {

WakeLoop::WakeLoop(AppContext& context, AutomationActions& automation, QObject* parent)
    : QObject(parent)
    , context_(context)
    , automation_(automation)
    , timer_(context.clock())
    , work_(context, *this, "väckningsslingan")
{
}

WakeLoop::~WakeLoop()
{
    shutdown();
}

void WakeLoop::startSnoozeTimer()
{
    timer_.cancel();
    // With generation_ at 3 the new pass runs as 4, and an answer still carrying 3 is dropped.
    pass(++generation_);
}

void WakeLoop::shutdown()
{
    // Raised before the worker stops, so an answer already under way cannot set the timer again.
    ++generation_;
    timer_.cancel();
    work_.shutdown();
}

void WakeLoop::pass(std::uint64_t generation)
{
    const bool running = work_.run<WakePass::Result>([](const MailStore& store) { return WakePass::run(store); },
        [this, generation](const AsyncResult<WakePass::Result>& answer) {
            // A restart while the pass ran: the newer loop has its own pass queued behind it.
            if (generation != generation_ || !answer.succeeded()) {
                return;
            }
            const WakePass::Result& result = answer.value();
            if (MailService* mail = context_.mail()) {
                for (const std::int64_t accountId : result.accountsToWake) {
                    mail->kick(accountId);
                }
            }
            if (result.followUpsChanged) {
                automation_.raiseRevision();
            }
            timer_.start(context_.clock()->now() + result.sleep, [this, generation] { pass(generation); });
            ++passes_;
            emit passFinished();
        });
    if (!running) {
        // No store: the loop ends here.
        ++passes_;
        emit passFinished();
    }
}

}  // namespace corvane
