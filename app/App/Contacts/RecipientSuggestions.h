#pragma once

#include "App/WorkQueue.h"
#include "Contacts/ContactSuggestion.h"

#include <QObject>
#include <QString>

#include <functional>
#include <mutex>
#include <stop_token>
#include <vector>

namespace corvane {

class AddressBook;
class AppContext;

// The suggestions a recipient field offers for the fragment being typed: up to 8 from the mail
// history, then, when the user has them on and access is allowed, up to 6 from the address book
// with an address not among those, 8 at most in all. Each request stops the one before it, so a
// slow address-book read never holds up the next keystroke's answer for long.
//
// Lives on the GUI thread; the store and the book are read on its worker. shutdown(), which the
// destructor calls, stops the worker; the model calls it before the store goes.
class RecipientSuggestions : public QObject {
    Q_OBJECT

public:
    using Done = std::function<void(std::vector<ContactSuggestion>)>;

    RecipientSuggestions(const AppContext& context, const AddressBook& addressBook, QObject* parent = nullptr);
    ~RecipientSuggestions() override;

    // Without a ready store the history part is empty, and a failing read gives none either; the
    // address book still answers. `done` runs on the GUI thread while `receiver` exists, also for
    // a request that a later one stopped (its caller tells them apart).
    void suggest(const QString& fragment, QObject* receiver, Done done);
    void shutdown();

private:
    const AppContext& context_;
    const AddressBook& addressBook_;
    std::stop_source current_;
    WorkQueue work_{"mottagarförslag", 1};
};

}  // namespace corvane
