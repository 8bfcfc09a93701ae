<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="sv_SE" sourcelanguage="en_GB">
<context>
    <name></name>
    <message id="account.setup.windowTitle">
        <source>Add Account</source>
        <translation>Lägg till konto</translation>
    </message>
    <message id="compose.windowTitle">
        <source>New Message</source>
        <translation>Nytt meddelande</translation>
    </message>
    <message id="error.database.corrupt">
        <source>The database file is damaged or is not a Corvane database.</source>
        <translation>Databasfilen är skadad eller är ingen Corvane-databas.</translation>
    </message>
    <message id="error.database.details">
        <source>Details</source>
        <translation>Detaljer</translation>
    </message>
    <message id="error.database.newer">
        <source>The database was written by a newer version of Corvane. Open it with that version or a later one; this version leaves it untouched.</source>
        <translation>Databasen skrevs av en nyare version av Corvane. Öppna den med den versionen eller en senare; den här versionen lämnar den orörd.</translation>
    </message>
    <message id="error.database.quit">
        <source>Quit Corvane</source>
        <translation>Avsluta Corvane</translation>
    </message>
    <message id="error.database.restored">
        <source>Updating the database failed. It was restored from the copy made just before, so nothing was lost.</source>
        <translation>Uppdateringen av databasen misslyckades. Den återställdes från kopian som gjordes strax innan, så inget gick förlorat.</translation>
    </message>
    <message id="error.database.title">
        <source>Corvane cannot open its mail database</source>
        <translation>Corvane kan inte öppna sin e-postdatabas</translation>
    </message>
    <message id="folders.cancel">
        <source>Cancel</source>
        <translation>Avbryt</translation>
    </message>
    <message id="folders.create">
        <source>Create</source>
        <translation>Skapa</translation>
    </message>
    <message id="folders.delete.confirm">
        <source>Delete</source>
        <translation>Radera</translation>
    </message>
    <message id="folders.delete.message ">
        <source>The folder and its %1 messages will be deleted on the server.</source>
        <translation>Mappen och dess %1 meddelanden raderas på servern.</translation>
    </message>
    <message id="folders.delete.messageSub ">
        <source>The folder, its %2 subfolders and their %1 messages will be deleted on the server.</source>
        <translation>Mappen, dess %2 undermappar och deras %1 meddelanden raderas på servern.</translation>
    </message>
    <message id="folders.delete.title ">
        <source>Delete the folder “%1”?</source>
        <translation>Radera mappen ”%1”?</translation>
    </message>
    <message id="folders.deleteLabel.confirm">
        <source>Delete Label</source>
        <translation>Radera etikett</translation>
    </message>
    <message id="folders.deleteLabel.message">
        <source>The label will be removed; the messages stay in All Mail.</source>
        <translation>Etiketten tas bort; meddelandena finns kvar i Alla mejl.</translation>
    </message>
    <message id="folders.deleteLabel.messageSub ">
        <source>The label and its %1 sub-labels will be removed; the messages stay in All Mail.</source>
        <translation>Etiketten och dess %1 underetiketter tas bort; meddelandena finns kvar i Alla mejl.</translation>
    </message>
    <message id="folders.deleteLabel.title ">
        <source>Delete the label “%1”?</source>
        <translation>Radera etiketten ”%1”?</translation>
    </message>
    <message id="folders.error.title">
        <source>The folder could not be changed</source>
        <translation>Mappen kunde inte ändras</translation>
    </message>
    <message id="folders.gmailLabels">
        <source>In Gmail, folders are labels.</source>
        <translation>I Gmail är mappar etiketter.</translation>
    </message>
    <message id="folders.name">
        <source>Name</source>
        <translation>Namn</translation>
    </message>
    <message id="folders.new.inAccount ">
        <source>In %1</source>
        <translation>I %1</translation>
    </message>
    <message id="folders.new.inFolder">
        <source>In</source>
        <translation>I</translation>
    </message>
    <message id="folders.new.title">
        <source>New Folder</source>
        <translation>Ny mapp</translation>
    </message>
    <message id="folders.ok">
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message id="folders.rename.save">
        <source>Rename</source>
        <translation>Byt namn</translation>
    </message>
    <message id="folders.rename.title ">
        <source>Rename “%1”</source>
        <translation>Byt namn på ”%1”</translation>
    </message>
    <message id="update.available ">
        <source>Corvane %1 is available.</source>
        <translation>Corvane %1 finns att hämta.</translation>
    </message>
    <message id="update.dismiss">
        <source>Dismiss</source>
        <translation>Stäng</translation>
    </message>
    <message id="update.error.check">
        <source>Corvane could not check for updates.</source>
        <translation>Corvane kunde inte söka efter uppdateringar.</translation>
    </message>
    <message id="update.link">
        <source>What's new</source>
        <translation>Nyheter</translation>
    </message>
    <message id="update.upToDate">
        <source>Corvane is up to date.</source>
        <translation>Corvane är uppdaterat.</translation>
    </message>
    <message id="actions.archive">
        <source>Archive</source>
        <translation>Arkivera</translation>
    </message>
    <message id="actions.delete">
        <source>Delete</source>
        <translation>Radera</translation>
    </message>
    <message id="folders.delete">
        <source>Delete Folder…</source>
        <translation>Radera mapp…</translation>
    </message>
    <message id="folders.deleteLabel">
        <source>Delete Label…</source>
        <translation>Radera etikett…</translation>
    </message>
    <message id="folders.error.duplicate">
        <source>A folder with that name already exists here.</source>
        <translation>Det finns redan en mapp med det namnet här.</translation>
    </message>
    <message id="folders.error.invalidName">
        <source>Folder names must not be empty, longer than 100 characters or contain “/”.</source>
        <translation>Mappnamn får inte vara tomma, längre än 100 tecken eller innehålla ”/”.</translation>
    </message>
    <message id="folders.error.invalidParent">
        <source>A folder cannot be placed there.</source>
        <translation>En mapp kan inte placeras där.</translation>
    </message>
    <message id="folders.error.notManageable">
        <source>This folder cannot be changed.</source>
        <translation>Den här mappen kan inte ändras.</translation>
    </message>
    <message id="folders.error.offline">
        <source>The server could not be reached. Try again when you are online.</source>
        <translation>Servern kunde inte nås. Försök igen när du är ansluten.</translation>
    </message>
    <message id="folders.error.server">
        <source>The server refused the change.</source>
        <translation>Servern nekade ändringen.</translation>
    </message>
    <message id="folders.error.unavailable">
        <source>Folders cannot be managed for this account.</source>
        <translation>Mappar kan inte hanteras för det här kontot.</translation>
    </message>
    <message id="folders.favorite">
        <source>Add to Favourites</source>
        <translation>Lägg till i favoriter</translation>
    </message>
    <message id="folders.moveTo">
        <source>Move To</source>
        <translation>Flytta till</translation>
    </message>
    <message id="folders.new">
        <source>New Folder…</source>
        <translation>Ny mapp…</translation>
    </message>
    <message id="folders.newSubfolder">
        <source>New Subfolder…</source>
        <translation>Ny undermapp…</translation>
    </message>
    <message id="folders.rename">
        <source>Rename…</source>
        <translation>Byt namn…</translation>
    </message>
    <message id="folders.topLevel">
        <source>Top Level</source>
        <translation>Översta nivån</translation>
    </message>
    <message id="folders.unfavorite">
        <source>Remove from Favourites</source>
        <translation>Ta bort från favoriter</translation>
    </message>
    <message id="list.empty.description">
        <source>There are no messages in this mailbox.</source>
        <translation>Det finns inga meddelanden i den här brevlådan.</translation>
    </message>
    <message id="list.empty.title">
        <source>No Messages</source>
        <translation>Inga meddelanden</translation>
    </message>
    <message id="list.error.description">
        <source>The messages could not be read from the database. Corvane tries again when mail changes.</source>
        <translation>Meddelandena kunde inte läsas från databasen. Corvane försöker igen när posten ändras.</translation>
    </message>
    <message id="list.error.title">
        <source>Messages Could Not Be Loaded</source>
        <translation>Meddelandena kunde inte läsas in</translation>
    </message>
    <message id="list.noSelection.title">
        <source>Choose a Mailbox</source>
        <translation>Välj en brevlåda</translation>
    </message>
    <message id="mailbox.archive">
        <source>Archive</source>
        <translation>Arkiv</translation>
    </message>
    <message id="mailbox.drafts">
        <source>Drafts</source>
        <translation>Utkast</translation>
    </message>
    <message id="mailbox.inbox">
        <source>Inbox</source>
        <translation>Inkorg</translation>
    </message>
    <message id="mailbox.sent">
        <source>Sent</source>
        <translation>Skickat</translation>
    </message>
    <message id="mailbox.spam">
        <source>Junk</source>
        <translation>Skräppost</translation>
    </message>
    <message id="mailbox.trash">
        <source>Trash</source>
        <translation>Papperskorg</translation>
    </message>
    <message id="reader.noSubject">
        <source>(No Subject)</source>
        <translation>(Inget ämne)</translation>
    </message>
    <message id="row.account ">
        <source>Account: %1</source>
        <translation>Konto: %1</translation>
    </message>
    <message id="row.attachment">
        <source>Attachment</source>
        <translation>Bilaga</translation>
    </message>
    <message id="row.flagged">
        <source>Flagged</source>
        <translation>Flaggat</translation>
    </message>
    <message id="row.noReply">
        <source>No reply</source>
        <translation>Inget svar</translation>
    </message>
    <message id="row.noReply.help ">
        <source>No reply since %1</source>
        <translation>Inget svar sedan %1</translation>
    </message>
    <message id="row.returnedFromSnooze">
        <source>Back from snooze</source>
        <translation>Tillbaka från snooze</translation>
    </message>
    <message id="row.snoozedUntil ">
        <source>Snoozed until %1</source>
        <translation>Snoozat till %1</translation>
    </message>
    <message id="row.unread">
        <source>Unread</source>
        <translation>Oläst</translation>
    </message>
    <message id="search.noResults.description">
        <source>Check the spelling or try other words.</source>
        <translation>Kontrollera stavningen eller prova andra ord.</translation>
    </message>
    <message id="search.noResults.title">
        <source>No Results</source>
        <translation>Inga träffar</translation>
    </message>
    <message id="search.title">
        <source>Search Results</source>
        <translation>Sökresultat</translation>
    </message>
    <message id="settings.accounts.status.reauth">
        <source>Sign in again to keep this account syncing.</source>
        <translation>Logga in igen för att kontot ska fortsätta synkroniseras.</translation>
    </message>
    <message id="shortcuts.toggleFlag">
        <source>Flag</source>
        <translation>Flagga</translation>
    </message>
    <message id="sidebar.accountInbox ">
        <source>Inbox of %1</source>
        <translation>Inkorg för %1</translation>
    </message>
    <message id="sidebar.accountPaused">
        <source>Syncing is paused</source>
        <translation>Synkroniseringen är pausad</translation>
    </message>
    <message id="sidebar.addAccount">
        <source>Add Account</source>
        <translation>Lägg till konto</translation>
    </message>
    <message id="sidebar.allDrafts">
        <source>All Drafts</source>
        <translation>Alla utkast</translation>
    </message>
    <message id="sidebar.allSent">
        <source>All Sent</source>
        <translation>Allt skickat</translation>
    </message>
    <message id="sidebar.attachments">
        <source>Attachments</source>
        <translation>Bilagor</translation>
    </message>
    <message id="sidebar.favorites">
        <source>Favourites</source>
        <translation>Favoriter</translation>
    </message>
    <message id="sidebar.flagged">
        <source>Flagged</source>
        <translation>Flaggade</translation>
    </message>
    <message id="sidebar.inboxes">
        <source>Inboxes</source>
        <translation>Inkorgar</translation>
    </message>
    <message id="sidebar.noAccounts">
        <source>No accounts yet</source>
        <translation>Inga konton ännu</translation>
    </message>
    <message id="sidebar.offline">
        <source>Offline</source>
        <translation>Frånkopplad</translation>
    </message>
    <message id="sidebar.offline.waiting ">
        <source>Offline, %1 waiting</source>
        <translation>Frånkopplad, %1 väntar</translation>
    </message>
    <message id="sidebar.problem.adminConsentRequired">
        <source>An administrator must approve Corvane for this account.</source>
        <translation>En administratör måste godkänna Corvane för kontot.</translation>
    </message>
    <message id="sidebar.problem.passwordRejected">
        <source>The server refused the password. Sign in again.</source>
        <translation>Servern nekade lösenordet. Logga in igen.</translation>
    </message>
    <message id="sidebar.problem.reauthRequired">
        <source>Sign in again to keep this account syncing.</source>
        <translation>Logga in igen för att kontot ska fortsätta synkroniseras.</translation>
    </message>
    <message id="sidebar.queue.discard">
        <source>Discard Failed Sends</source>
        <translation>Släng misslyckade meddelanden</translation>
    </message>
    <message id="sidebar.queue.failedSends ">
        <source>%1 not sent</source>
        <translation>%1 inte skickade</translation>
    </message>
    <message id="sidebar.queue.retry">
        <source>Try Again</source>
        <translation>Försök igen</translation>
    </message>
    <message id="sidebar.queue.waiting ">
        <source>%1 changes waiting</source>
        <translation>%1 ändringar väntar</translation>
    </message>
    <message id="sidebar.scheduled">
        <source>Scheduled</source>
        <translation>Schemalagda</translation>
    </message>
    <message id="sidebar.screener">
        <source>Screener</source>
        <translation>Granskning</translation>
    </message>
    <message id="sidebar.snoozed">
        <source>Snoozed</source>
        <translation>Snoozade</translation>
    </message>
    <message id="sidebar.syncFailed">
        <source>The last sync failed</source>
        <translation>Den senaste synkroniseringen misslyckades</translation>
    </message>
    <message id="sidebar.syncing">
        <source>Syncing…</source>
        <translation>Synkroniserar…</translation>
    </message>
    <message id="sidebar.unifiedInbox">
        <source>All Inboxes</source>
        <translation>Alla inkorgar</translation>
    </message>
    <message id="snooze.menu">
        <source>Snooze</source>
        <translation>Snooza</translation>
    </message>
    <message id="state.loading">
        <source>Loading…</source>
        <translation>Läser in…</translation>
    </message>
    <message id="toolbar.newMessage">
        <source>New Message</source>
        <translation>Nytt meddelande</translation>
    </message>
</context>
</TS>
