/*
 * Answers a recipient fragment by reading the mail history and the address book on a worker and
 * merging both on the way back to the GUI thread. suggest() gathers what the worker needs while
 * still on the GUI thread, stops the request before it and posts the job. The answer is queued to
 * this object, which hands it to the receiver if that still exists.
 */
#include "App/Contacts/RecipientSuggestions.h"

#include "App/AppContext.h"
#include "App/Contacts/AddressBook.h"
#include "Contacts/AddressBookSearch.h"
#include "Contacts/ContactStore.h"
#include "Platform/Log.h"

#include <QMetaObject>
#include <QPointer>

#include <optional>

namespace corvane {

namespace {

constexpr std::size_t shown = 8;
constexpr std::size_t fromBook = 6;

}  // namespace

RecipientSuggestions::RecipientSuggestions(const AppContext& context, const AddressBook& addressBook, QObject* parent)
    : QObject(parent)
    , context_(context)
    , addressBook_(addressBook)
{
}

RecipientSuggestions::~RecipientSuggestions()
{
    shutdown();
}

void RecipientSuggestions::shutdown()
{
    // Stops the running request's reads first, then the queue that holds it.
    current_.request_stop();
    work_.cancel();
}

void RecipientSuggestions::suggest(const QString& fragment, QObject* receiver, Done done)
{
    current_.request_stop();
    // A stop source cannot be reset once stopped, so the new request needs a fresh one.
    current_ = std::stop_source();
    const MailStore* ready = context_.state().store();
    // The worker gets its own MailStore and prepared book search, so it never goes back to the
    // context or the address book.
    std::optional<MailStore> store = ready ? std::optional(*ready) : std::nullopt;
    std::optional<AddressBook::Search> book
        = addressBook_.suggestsFromBook() ? std::optional(addressBook_.search(fragment, fromBook)) : std::nullopt;
    // Answers go through this object, which outlives its worker; the receiver is checked on the
    // GUI thread.
    work_.post([this, store = std::move(store), book = std::move(book), prefix = fragment.toStdString(),
                   request = current_.get_token(), target = QPointer<QObject>(receiver),
                   done = std::move(done)](std::stop_token queue) mutable {
        // Shutting the queue down stops this request too.
        std::stop_source stop;
        // A stop callback runs at once if its token is already stopped, so a request overtaken
        // while it waited skips both reads and still answers, with empty lists.
        const std::stop_callback byRequest(request, [&stop] { stop.request_stop(); });
        const std::stop_callback byQueue(queue, [&stop] { stop.request_stop(); });
        std::vector<ContactSuggestion> history;
        std::vector<ContactSuggestion> cards;
        if (store && !stop.stop_requested()) {
            // An exception is logged and leaves the history empty, so the book's part can still be
            // delivered.
            try {
                history = ContactStore(*store).contactSuggestions(prefix, static_cast<std::int64_t>(shown));
            } catch (...) {
                Log::error("compose", "Mottagarförslagen kunde inte läsas: " + Log::describe(std::current_exception()));
            }
        }
        if (book && !stop.stop_requested()) {
            cards = (*book)(stop.get_token());
        }
        QMetaObject::invokeMethod(
            this,
            [target, done = std::move(done),
                merged = AddressBookSearch::merge(std::move(history), cards, shown)]() mutable {
                if (target) {
                    done(std::move(merged));
                }
            },
            Qt::QueuedConnection);
    });
}

}  // namespace corvane
