/*
 * Connects a correspondent's address with the list selection, the store and the compose windows.
 * Store access goes through `work_`, whose jobs run on a worker and whose completions then update
 * the selection or call `done`. Writing to a contact is a chain of three steps: make the draft,
 * fill in the recipient, open the window, each started by the answer to the one before.
 */
#include "App/Contacts/ContactActions.h"

#include "App/Compose/DraftStarter.h"
#include "App/ListSelection.h"
#include "App/StoreWorkRun.h"
#include "Compose/DraftStore.h"
#include "Contacts/ContactStore.h"
#include "Platform/Unicode.h"
#include "Storage/MessageStore.h"

#include <QPointer>

#include <variant>

namespace corvane {

ContactActions::ContactActions(AppContext& context, ListSelection& list, DraftStarter& drafts, QObject* parent)
    : QObject(parent)
    , list_(list)
    , drafts_(drafts)
    , work_(context, *this, "kontakter")
{
}

ContactActions::~ContactActions()
{
    shutdown();
}

void ContactActions::shutdown()
{
    work_.shutdown();
}

void ContactActions::showContact(const QString& address)
{
    // The contact is selected by this normalized form, so " ABC\t" and "abc" lead to the same
    // view.
    const std::string normalized = Unicode::lowercasedRepairing(Unicode::trimmedSpacesAndTabs(address.toStdString()));
    if (normalized.empty()) {
        return;
    }
    list_.setSearchText(QString());
    list_.setContactShowsAttachments(false);
    list_.setSelectedMessageIds({});
    // Selected last, when the search, tab and message selection of the former view are already
    // cleared.
    list_.setSelection(MailboxSelection::contact(normalized));
}

void ContactActions::showSenderOf(std::int64_t messageId)
{
    work_.run<std::string>(
        [messageId](const MailStore& store) {
            const std::optional<Message> message = MessageStore(store).message(messageId);
            // A missing message becomes an empty address, which showContact() ignores.
            return message ? message->fromAddr : std::string();
        },
        [this](const AsyncResult<std::string>& result) {
            if (result.succeeded()) {
                showContact(QString::fromStdString(result.value()));
            }
        });
}

void ContactActions::loadDetails(
    const QString& email, QObject* receiver, std::function<void(std::optional<ContactDetails>)> done)
{
    // Becomes null when the receiver is destroyed, and the completion then skips `done`; a null
    // receiver has the same effect.
    QPointer<QObject> target(receiver);
    const bool started = work_.run<std::optional<ContactDetails>>(
        [email = email.toStdString()](const MailStore& store) { return ContactStore(store).contactDetails(email); },
        [target, done](const AsyncResult<std::optional<ContactDetails>>& result) {
            if (target) {
                done(result.succeeded() ? result.value() : std::nullopt);
            }
        });
    // Work that did not start is answered right here, so `done` can run before loadDetails()
    // returns and callers must be ready for that.
    if (!started) {
        done(std::nullopt);
    }
}

void ContactActions::prefillRecipient(
    std::int64_t draftId, const QString& email, const QString& name, QObject* receiver, std::function<void()> done)
{
    QPointer<QObject> target(receiver);
    const bool started = work_.run<std::monostate>(
        [draftId, email = email.toStdString(), name = name.toStdString()](const MailStore& store) {
            const DraftStore drafts(store);
            if (std::optional<Draft> draft = drafts.draft(draftId)) {
                // Assigns the whole list, so recipients already in To are lost; Cc and Bcc are not
                // touched. An empty name is stored as no name, not as an empty text.
                draft->to = {EmailAddress{.name = name.empty() ? std::nullopt : std::optional(name), .address = email}};
                drafts.updateDraft(std::move(*draft), false);
            }
            return std::monostate();
        },
        [target, done](const AsyncResult<std::monostate>&) {
            // A failed read or save leaves the draft as it was; the window opens with it anyway.
            if (target) {
                done();
            }
        });
    // As in loadDetails(), `done` may run during this call.
    if (!started) {
        done();
    }
}

void ContactActions::writeTo(const QString& email, const QString& name)
{
    drafts_.newDraft(ComposeKind::newMessage, std::nullopt, this, [this, email, name](std::optional<std::int64_t> id) {
        if (!id) {
            return;
        }
        // The window opens from `done`, not right after this call, so that it reads the draft with
        // the recipient already saved.
        prefillRecipient(*id, email, name, this, [this, id = *id] { drafts_.openWindow(id); });
    });
}

}  // namespace corvane
