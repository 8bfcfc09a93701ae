/*
 * Carries an unsubscribe from the click to its log entry. unsubscribe() lets the worker read the
 * message and try the one-click POST; the Outcome comes back to finish(), which shows a notice or
 * stores a question in confirmation_. confirmUnsubscribe() answers that question by opening the
 * page or queueing a mail. dates_ caches what the log says per sender and is emptied after each
 * successful unsubscribe, before changed() makes the views ask again.
 */
#include "App/Automation/Unsubscribing.h"

#include "App/AppContext.h"
#include "App/MailService.h"
#include "App/Notices.h"
#include "App/StoreWorkRun.h"
#include "Automation/ListUnsubscribe.h"
#include "Automation/OneClickUnsubscriber.h"
#include "Automation/UnsubscribeStore.h"
#include "Platform/Ascii.h"
#include "Platform/Log.h"
#include "Platform/ParsedURL.h"
#include "Storage/MessageStore.h"

#include <utility>
#include <variant>

namespace corvane {

namespace {

std::string hostOf(const std::string& url)
{
    const std::optional<ParsedURL> parsed = ParsedURL::parse(url);
    return parsed && parsed->host ? *parsed->host : std::string();
}

// A log row that cannot be written changes nothing the user sees: the list has been left.
void recordIgnoringFailure(const MailStore& store, std::int64_t accountId, const std::string& sender,
    ListUnsubscribe::Method method, const std::string& target, std::chrono::system_clock::time_point now)
{
    // An exception escaping here would make the whole job count as failed, although the POST may
    // already have been accepted.
    try {
        UnsubscribeStore(store).recordUnsubscribe(accountId, sender, method, target, now);
    } catch (...) {
        Log::warning(Log::Category::app, "Avregistreringen kunde inte loggas: " + Log::describe(std::current_exception()));
    }
}

}  // namespace

// What the worker found.
struct Unsubscribing::Outcome {
    enum class Kind {
        // No such message or no method: nothing changes.
        none,
        // Ask `confirmation` (nothing when neither mail nor page can serve).
        ask,
        // Left by one-click: the list mail came from `sender`.
        unsubscribed,
        // One-click failed and nothing else can serve.
        failed,
    };
    // A default Outcome therefore means that nothing happened, which the early returns in the
    // worker rely on.
    Kind kind = Kind::none;
    // May be empty even for `ask`; finish() then leaves no question open.
    std::optional<UnsubscribeRequest> confirmation;
    // Filled only for `unsubscribed`, where the notice names it.
    std::string sender;
};

Unsubscribing::Unsubscribing(AppContext& context, Notices& notices, QObject* parent)
    : QObject(parent)
    , context_(context)
    , notices_(notices)
    , work_(context, *this, "avregistreringar")
{
}

Unsubscribing::~Unsubscribing()
{
    shutdown();
}

void Unsubscribing::shutdown()
{
    work_.shutdown();
}

void Unsubscribing::unsubscribe(std::int64_t messageId)
{
    // Keeps a second click from sending a second POST while the first is under way.
    if (working_.contains(messageId)) {
        return;
    }
    const MailService* mail = context_.mail();
    // Fetched on the GUI thread and moved into the job, like the clock, so the worker never
    // reaches into context_. Without a mail service the live unsubscriber serves.
    OneClickUnsubscriber unsubscriber = mail ? mail->oneClickUnsubscriber() : OneClickUnsubscriber::live();
    const bool started = work_.run<Outcome>(
        [messageId, unsubscriber = std::move(unsubscriber), clock = context_.clock()](
            const MailStore& store, std::stop_token stop) -> Outcome {
            const std::optional<Message> message = MessageStore(store).message(messageId);
            if (!message) {
                return {};
            }
            const ListUnsubscribe options
                = ListUnsubscribe::parse(message->listUnsubscribe, message->listUnsubscribePost);
            if (!options.isAvailable()) {
                return {};
            }
            // Without a one-click address nothing may be sent yet: the job only prepares the
            // question for the user.
            if (!options.oneClick) {
                return Outcome{.kind = Outcome::Kind::ask,
                    .confirmation = UnsubscribeStore::fallbackRequest(*message, options, store)};
            }
            // Whatever the POST throws leads to the mail or page question if one can be built, and
            // to the failure notice otherwise.
            try {
                unsubscriber.unsubscribe(*options.oneClick, stop);
            } catch (...) {
                Log::warning(Log::Category::app,
                    "Avregistreringen med ett klick misslyckades: " + Log::describe(std::current_exception()));
                std::optional<UnsubscribeRequest> fallback = UnsubscribeStore::fallbackRequest(*message, options, store);
                return fallback ? Outcome{.kind = Outcome::Kind::ask, .confirmation = std::move(fallback)}
                                : Outcome{.kind = Outcome::Kind::failed};
            }
            // Reached only when the POST did not throw, so a failed attempt leaves no log row.
            recordIgnoringFailure(store, message->accountId, message->fromAddr, ListUnsubscribe::Method::post,
                hostOf(*options.oneClick), clock->now());
            return Outcome{.kind = Outcome::Kind::unsubscribed, .sender = message->fromAddr};
        },
        [this, messageId](const AsyncResult<Outcome>& result) {
            if (!result.succeeded()) {
                // The message could not be read: nothing was sent.
                Log::warning(Log::Category::app, "Avregistreringen kunde inte starta: " + Log::describe(result.error()));
                // Still goes through finish(), as the message would otherwise stay in working_ and
                // block every later attempt.
                finish(messageId, Outcome{});
                return;
            }
            finish(messageId, result.value());
        });
    // Inserting after run() is early enough: the answer is queued to this same thread and cannot
    // arrive before this function returns. If the job was refused nothing is inserted, since no
    // answer would ever remove it.
    if (started) {
        working_.insert(messageId);
        emit changed();
    }
}

void Unsubscribing::finish(std::int64_t messageId, const Outcome& outcome)
{
    working_.erase(messageId);
    switch (outcome.kind) {
    case Outcome::Kind::none:
        break;
    case Outcome::Kind::ask:
        // There is one question at a time, so this replaces one still open for another message.
        confirmation_ = outcome.confirmation;
        break;
    case Outcome::Kind::unsubscribed:
        forgetDates();
        notices_.show(
            qtTrId("unsubscribe.done ").arg(QString::fromStdString(outcome.sender)), Notice::Style::success);
        break;
    case Outcome::Kind::failed:
        notices_.show(qtTrId("unsubscribe.failed"), Notice::Style::failure);
        break;
    }
    emit changed();
}

void Unsubscribing::dismissConfirmation()
{
    // Views are told only when a question really went away.
    if (confirmation_) {
        confirmation_.reset();
        emit changed();
    }
}

void Unsubscribing::confirmUnsubscribe(UnsubscribeRequest request)
{
    dismissConfirmation();
    if (!context_.state().store()) {
        return;
    }
    // Taken at the moment of confirming, so time spent in the queue does not shift the logged
    // date.
    const auto now = context_.clock()->now();
    if (const auto* web = std::get_if<UnsubscribeRequest::Web>(&request.kind)) {
        // The message is looked up for its account id, which the log row needs; if it is gone,
        // nothing is logged and no page opens.
        work_.run<bool>(
            [request, url = web->url, now](const MailStore& store) {
                const std::optional<Message> message = MessageStore(store).message(request.messageId);
                if (message) {
                    recordIgnoringFailure(
                        store, message->accountId, request.sender, ListUnsubscribe::Method::url, hostOf(url), now);
                }
                return message.has_value();
            },
            [this, url = web->url](const AsyncResult<bool>& found) {
                // The page opens only after the worker has answered. A log row that could not be
                // written does not hold it back, because that failure is swallowed in
                // recordIgnoringFailure().
                if (found.succeeded() && found.value()) {
                    emit openPage(QUrl(QString::fromStdString(url), QUrl::StrictMode));
                    forgetDates();
                    emit changed();
                }
            });
        return;
    }
    // The account to wake; nothing for a message that is gone.
    work_.run<std::optional<std::int64_t>>(
        [messageId = request.messageId, now](const MailStore& store) -> std::optional<std::int64_t> {
            const std::optional<Message> message = MessageStore(store).message(messageId);
            if (!message) {
                return std::nullopt;
            }
            UnsubscribeStore(store).queueUnsubscribeMail(messageId, now);
            return message->accountId;
        },
        [this, sender = request.sender](const AsyncResult<std::optional<std::int64_t>>& queued) {
            // A successful job without an account id means the message was gone: no mail was
            // queued, so no notice is shown. value() may be read only after succeeded() has been
            // checked.
            if (queued.succeeded() && !queued.value()) {
                return;
            }
            if (!queued.succeeded()) {
                Log::warning(
                    Log::Category::app, "Avregistreringsbrevet kunde inte köas: " + Log::describe(queued.error()));
                notices_.show(qtTrId("unsubscribe.failed"), Notice::Style::failure);
                return;
            }
            // The mail is already queued in the store, so having no mail service here only means
            // that no account is woken now. Both earlier returns guarantee that the id is present.
            if (MailService* mail = context_.mail()) {
                mail->kick(*queued.value());
            }
            forgetDates();
            notices_.show(qtTrId("unsubscribe.mailQueued ").arg(QString::fromStdString(sender)), Notice::Style::success);
            emit changed();
        });
}

std::optional<Unsubscribing::TimePoint> Unsubscribing::unsubscribedAt(const std::string& sender)
{
    const std::string key = Ascii::lowercased(sender);
    // An entry without a date also counts as known, so views can ask on every refresh without
    // starting a new read each time.
    if (const auto known = dates_.find(key); known != dates_.end()) {
        return known->second;
    }
    // Entered before the read starts, so further asks for this sender while it runs do not queue
    // another one.
    dates_.emplace(key, std::nullopt);
    work_.run<std::optional<TimePoint>>(
        [sender](const MailStore& store) { return UnsubscribeStore(store).unsubscribedAt(sender); },
        [this, key](const AsyncResult<std::optional<TimePoint>>& read) {
            if (!read.succeeded()) {
                Log::warning(Log::Category::app, "Avregistreringsloggen kunde inte läsas: " + Log::describe(read.error()));
                return;
            }
            // Without a date the views already show the right thing, so changed() is not emitted.
            if (read.value()) {
                // Written by key and not through a kept iterator, because forgetDates() may have
                // emptied the map while the read ran.
                dates_[key] = read.value();
                emit changed();
            }
        });
    return std::nullopt;
}

void Unsubscribing::forgetDates()
{
    // Drops the entries of all senders, including those without a date, so the sender just left is
    // read from the log again.
    dates_.clear();
}

}  // namespace corvane
