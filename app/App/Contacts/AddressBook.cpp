/*
 * Keeps the address book's opt-in, on/off choice and folders in the user defaults and derives
 * access from them. `access_` caches that answer as of the last refresh(), which is why the
 * methods that change a setting end in or pass through refresh(). A search is handed out as a
 * closure with its own copies of the settings, so it can run on a worker without touching this
 * object.
 */
#include "App/Contacts/AddressBook.h"

#include "App/AppContext.h"
#include "Contacts/AddressBookFolders.h"
#include "Contacts/AddressBookSearch.h"
#include "Platform/Environment.h"

namespace corvane {

namespace {

const QString enabledKey = QStringLiteral("contactsFromAddressBook");
const QString consentKey = QStringLiteral("addressBookConsent");
const QString foldersKey = QStringLiteral("addressBookFolders");

std::filesystem::path defaultFolder()
{
    const auto dataHome = Environment::dataHome();
    // Without a data home the path is empty, and folderSetting() then offers no default.
    return dataHome ? *dataHome / "contacts" : std::filesystem::path();
}

}  // namespace

AddressBook::AddressBook(AppContext& context, QObject* parent)
    : QObject(parent)
    , context_(context)
    , cards_(std::make_shared<AddressBookFolders>())
{
    access_ = liveAccess();
}

AddressBook::~AddressBook() = default;

AddressBook::Access AddressBook::liveAccess() const
{
    if (!context_.userDefault(consentKey).toBool()) {
        return Access::notDetermined;
    }
    // One readable folder is enough, even if others in the list cannot be read.
    return AddressBookFolders::anyReadable(folders()) ? Access::allowed : Access::denied;
}

void AddressBook::refresh()
{
    if (const Access now = liveAccess(); now != access_) {
        // Stored before the signal, so that listeners calling access() see the new value.
        access_ = now;
        emit accessChanged();
    }
}

bool AddressBook::requestAccess()
{
    context_.setUserDefault(consentKey, true);
    // Must follow the stored opt-in, because liveAccess() reads it back, and come before the test
    // of `access_` below.
    refresh();
    const bool granted = access_ == Access::allowed;
    // With no readable folder this stores false while the opt-in stays recorded, so a later
    // attempt starts from denied.
    context_.setUserDefault(enabledKey, granted);
    return granted;
}

void AddressBook::turnOff()
{
    context_.setUserDefault(enabledKey, false);
    refresh();
}

bool AddressBook::suggestsFromBook() const
{
    return context_.userDefault(enabledKey).toBool() && access_ == Access::allowed;
}

QStringList AddressBook::folderSetting() const
{
    QStringList set = context_.userDefault(foldersKey).toStringList();
    set.removeAll(QString());
    if (set.isEmpty() && !defaultFolder().empty()) {
        set.append(QString::fromStdString(defaultFolder().string()));
    }
    return set;
}

std::vector<std::filesystem::path> AddressBook::folders() const
{
    std::vector<std::filesystem::path> paths;
    for (const QString& folder : folderSetting()) {
        paths.emplace_back(folder.toStdString());
    }
    return paths;
}

void AddressBook::setFolders(const QStringList& folders)
{
    QStringList kept;
    for (const QString& folder : folders) {
        // The folders are read on workers: only whole paths, never one relative to wherever
        // the program happens to run.
        if (std::filesystem::path(folder.trimmed().toStdString()).is_absolute()) {
            kept.append(folder.trimmed());
        }
    }
    context_.setUserDefault(foldersKey, kept);
    // Listeners run before refresh(), so access() still gives the answer for the former folders
    // here; accessChanged follows if it differs.
    emit foldersChanged();
    refresh();
}

AddressBook::Search AddressBook::search(const QString& text, std::size_t limit) const
{
    const bool consented = context_.userDefault(consentKey).toBool();
    // The opt-in and folders are fixed now, on the calling thread; later changes to the settings
    // do not reach this search. Sharing `cards_` keeps the cache alive until the search is
    // dropped.
    return [cards = cards_, folders = folders(), consented, text = text.toStdString(), limit](std::stop_token stop) {
        if (!consented) {
            return std::vector<ContactSuggestion>();
        }
        return AddressBookSearch::search(
            text, limit, [&](const AddressBookFolders::Visit& visit) { cards->enumerate(folders, stop, visit); });
    };
}

}  // namespace corvane
