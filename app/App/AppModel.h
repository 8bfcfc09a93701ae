#pragma once

#include "App/Accounts/AccountSetupServices.h"
#include "App/AppContext.h"
#include "App/Automation/AutomationReads.h"
#include "App/Automation/FollowUps.h"
#include "App/Automation/ScheduledSends.h"
#include "App/Automation/Snoozing.h"
#include "App/Automation/Unsubscribing.h"
#include "App/Automation/WakeLoop.h"
#include "App/Attachments/AttachmentLibrary.h"
#include "App/AutomationActions.h"
#include "App/Commands.h"
#include "App/Compose/ComposeSessions.h"
#include "App/Compose/DraftStarter.h"
#include "App/Compose/OpenDrafts.h"
#include "App/Compose/PendingSends.h"
#include "App/Contacts/AddressBook.h"
#include "App/Contacts/ContactActions.h"
#include "App/Contacts/RecipientSuggestions.h"
#include "App/FolderActions.h"
#include "App/ListSelection.h"
#include "App/LiveReads.h"
#include "App/MessageActions.h"
#include "App/Notices.h"
#include "App/Palette/PaletteEntries.h"
#include "App/Print/PrintPreparation.h"
#include "App/Reader/AttachmentOpening.h"
#include "App/Reader/AttachmentSaving.h"
#include "App/Reader/ReaderContent.h"
#include "App/Reader/ReaderSession.h"
#include "App/Rules/RuleList.h"
#include "App/Settings/StoredTexts.h"
#include "App/Shortcuts/GmailKeyMonitor.h"
#include "App/SidebarState.h"

#include <cstdint>
#include <optional>
#include <utility>

namespace corvane {

struct AppEnvironment;

// The application's one model, shared by every window: it builds and holds the feature objects
// and starts and stops them. Each operation lives in one feature object; a view takes the ones it
// uses from here.
//
// A feature object is built in the constructor below, after the ones it uses: it takes the
// context (the store, the mail service, the clock, the user defaults and the state's signals) and
// those siblings by reference, keeps its own worker and errors, and has shutdown() when it runs
// anything. A new feature adds a member, its accessor and, when it runs anything, a line in
// shutdown().
//
// Lives on the GUI thread. Destroying it (or shutdown()) stops every feature's work, then the
// mail service, before anything is freed.
class AppModel {
public:
    using State = AppContext::State;

    // Opens nothing and starts nothing.
    explicit AppModel(AppEnvironment environment);
    ~AppModel();
    AppModel(const AppModel&) = delete;
    AppModel& operator=(const AppModel&) = delete;

    // Opens the database on a worker and then starts the services, the first time only; returns
    // at once, with the state loading until the open has finished.
    void start() { context_.start(); }
    // Stops the feature objects' work, then the mail service; the model stays readable. Called by
    // the destructor; calling it again does nothing.
    void shutdown();

    AppContext& context() noexcept { return context_; }
    SidebarState& sidebar() noexcept { return sidebar_; }
    ListSelection& list() noexcept { return list_; }
    const LiveReads& reads() const noexcept { return reads_; }
    MessageActions& messageActions() noexcept { return messageActions_; }
    FolderActions& folders() noexcept { return folders_; }
    Notices& notices() noexcept { return notices_; }
    Commands& commands() noexcept { return commands_; }
    // What the command palette lists.
    const PaletteEntries& palette() const noexcept { return palette_; }
    // The single-key style's keys.
    GmailKeyMonitor& keyMonitor() noexcept { return keyMonitor_; }
    AccountSetupServices& accountSetup() noexcept { return accountSetup_; }
    // The reader's body, remote-content permission, inline parts and attachment copies.
    ReaderContent& reader() noexcept { return reader_; }
    // Composing: the drafts being written, new drafts, and the sends inside their undo window.
    OpenDrafts& openDrafts() noexcept { return openDrafts_; }
    DraftStarter& draftStarter() noexcept { return draftStarter_; }
    PendingSends& pendingSends() noexcept { return pendingSends_; }
    // The compose windows' sessions and their saves and sends.
    ComposeSessions& composeSessions() noexcept { return composeSessions_; }
    // DraftStarter::newDraft.
    void newDraft(ComposeKind kind, std::optional<std::int64_t> parentId, QObject* receiver, DraftStarter::Done done)
    {
        draftStarter_.newDraft(kind, parentId, receiver, std::move(done));
    }
    // The address book's access and folders, the recipient fields' suggestions, and the contact
    // view with writing to a correspondent (ContactActions::showContact).
    AddressBook& addressBook() noexcept { return addressBook_; }
    RecipientSuggestions& recipientSuggestions() noexcept { return recipientSuggestions_; }
    ContactActions& contacts() noexcept { return contacts_; }
    // Rules on demand and the screener's decisions.
    AutomationActions& automation() noexcept { return automation_; }
    // The rules pane's list of stored rules.
    RuleList& ruleList() noexcept { return ruleList_; }
    // The snooze and follow-up wake loop, started once the database is open.
    WakeLoop& wakeLoop() noexcept { return wakeLoop_; }
    Snoozing& snoozing() noexcept { return snoozing_; }
    // The follow-up banner's dismiss, remove and remind again.
    FollowUps& followUps() noexcept { return followUps_; }
    // Withdrawing, sending now and moving scheduled messages.
    ScheduledSends& scheduledSends() noexcept { return scheduledSends_; }
    // Leaving mailing lists, with the confirmation it may ask for.
    Unsubscribing& unsubscribing() noexcept { return unsubscribing_; }
    // The message the reader shows, with its state and commands.
    ReaderSession& readerSession() noexcept { return readerSession_; }
    // Previewing and saving one attachment of the shown message.
    AttachmentOpening& attachmentOpening() noexcept { return attachmentOpening_; }
    // The save-all job the banner shows.
    AttachmentSaving& attachmentSaving() noexcept { return attachmentSaving_; }
    // The signatures and templates the settings edit.
    StoredTexts& storedTexts() noexcept { return storedTexts_; }
    // The printable pages of a message or its thread, and whether a print is being prepared.
    PrintPreparation& printing() noexcept { return printing_; }
    // The attachment library's list, senders, indexing run, preview and jump to a message.
    AttachmentLibrary& attachmentLibrary() noexcept { return attachmentLibrary_; }
    // What the screener pane and the reader's automation banners show.
    AutomationReads& automationReads() noexcept { return automationReads_; }

private:
    AppContext context_;
    SidebarState sidebar_;
    ListSelection list_;
    LiveReads reads_;
    MessageActions messageActions_;
    FolderActions folders_;
    Notices notices_;
    Commands commands_;
    PaletteEntries palette_;
    GmailKeyMonitor keyMonitor_;
    AccountSetupServices accountSetup_;
    ReaderContent reader_;
    OpenDrafts openDrafts_;
    DraftStarter draftStarter_;
    PendingSends pendingSends_;
    ComposeSessions composeSessions_;
    AddressBook addressBook_;
    RecipientSuggestions recipientSuggestions_;
    ContactActions contacts_;
    AutomationActions automation_;
    RuleList ruleList_;
    WakeLoop wakeLoop_;
    Snoozing snoozing_;
    FollowUps followUps_;
    ScheduledSends scheduledSends_;
    Unsubscribing unsubscribing_;
    ReaderSession readerSession_;
    AttachmentOpening attachmentOpening_;
    AttachmentSaving attachmentSaving_;
    StoredTexts storedTexts_;
    PrintPreparation printing_;
    AttachmentLibrary attachmentLibrary_;
    AutomationReads automationReads_;
};

}  // namespace corvane
