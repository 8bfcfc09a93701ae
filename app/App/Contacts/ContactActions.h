#pragma once

#include "App/StoreWork.h"
#include "Contacts/ContactDetails.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace corvane {

class AppContext;
class DraftStarter;
class ListSelection;

// What starts from one correspondent's address: showing the contact view (everything exchanged
// with the address), the statistics its header shows, and writing to the correspondent (a new
// draft with the address as its one To recipient, opened in a compose window).
//
// GUI thread only; store reads and writes run on this object's worker. shutdown(), which the
// destructor calls, stops it.
class ContactActions : public QObject {
    Q_OBJECT

public:
    ContactActions(AppContext& context, ListSelection& list, DraftStarter& drafts, QObject* parent = nullptr);
    ~ContactActions() override;
    void shutdown();

    // The entry point of every "show contact" command. Spaces and tabs at both ends are trimmed
    // and the address lower-cased; a blank address changes nothing. Otherwise the search is
    // cleared, the messages tab chosen, the message selection emptied and the contact selected.
    void showContact(const QString& address);
    // showContact() with the sender of the message, read on the worker; nothing when the store is
    // not ready, the read fails, the message is gone or it names no sender.
    void showSenderOf(std::int64_t messageId);

    // The statistics of the address; nothing when no stored mail involves it, the store is not
    // ready or the read fails (nothing is reported). `done` runs while `receiver` exists.
    void loadDetails(const QString& email, QObject* receiver, std::function<void(std::optional<ContactDetails>)> done);

    // Replaces the draft's To list with the one address (with the name, none when empty) and saves
    // it without an upload; a missing draft or a failing read or save leaves it as it was. `done`
    // runs afterwards in every case, while `receiver` exists.
    void prefillRecipient(
        std::int64_t draftId, const QString& email, const QString& name, QObject* receiver, std::function<void()> done);

    // A new message to the address, opened in its compose window once the recipient is in.
    // Nothing opens when no draft can be made.
    void writeTo(const QString& email, const QString& name);

private:
    ListSelection& list_;
    DraftStarter& drafts_;
    StoreWork work_;
};

}  // namespace corvane
