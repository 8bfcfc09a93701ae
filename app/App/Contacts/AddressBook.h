#pragma once

#include "Contacts/ContactSuggestion.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <stop_token>
#include <vector>

namespace corvane {

class AddressBookFolders;
class AppContext;

// The program's one door to the user's address book, which on Linux is folders of vCard files in
// the layout CardDAV sync tools write (the setting "addressBookFolders", by default
// $XDG_DATA_HOME/contacts). There is no system permission to ask: the user's opt-in (turning on
// address-book suggestions, remembered under "addressBookConsent") stands in for it, so access is
// not asked yet until then, allowed once the user opted in and a folder can be read, and denied
// when none can. "contactsFromAddressBook" says whether suggestions include the book.
//
// Lives on the GUI thread; access, refresh() and requestAccess() are called there. The searches it
// hands out run on any thread and share one card cache.
class AddressBook : public QObject {
    Q_OBJECT

public:
    enum class Access { notDetermined, allowed, denied };

    // A search of the book for one typed text; blocks, runs on a worker, stops early on request.
    using Search = std::function<std::vector<ContactSuggestion>(std::stop_token)>;

    // Access starts from the stored opt-in and the folders as they are now.
    explicit AddressBook(AppContext& context, QObject* parent = nullptr);
    ~AddressBook() override;

    Access access() const noexcept { return access_; }
    // Reads the opt-in and the folders again; signals only a change.
    void refresh();
    // The user asks for address-book suggestions: records the opt-in, refreshes access and stores
    // whether it is allowed under "contactsFromAddressBook", which it returns.
    bool requestAccess();
    // The user turns address-book suggestions off; the opt-in stays.
    void turnOff();
    // Whether suggestions include the book: the user wants them and access is allowed.
    bool suggestsFromBook() const;

    // The folders as set, in order; the default when none are.
    std::vector<std::filesystem::path> folders() const;
    QStringList folderSetting() const;
    // Blank and relative entries are dropped; none at all restores the default. Refreshes access.
    void setFolders(const QStringList& folders);

    // At most `limit` suggestions for the text, checked against the opt-in and the folders as
    // they are when the search runs, not as `access` says.
    Search search(const QString& text, std::size_t limit) const;

signals:
    void accessChanged();
    void foldersChanged();

private:
    Access liveAccess() const;

    AppContext& context_;
    Access access_;
    // Shared with searches still running on workers.
    std::shared_ptr<AddressBookFolders> cards_;
};

}  // namespace corvane
