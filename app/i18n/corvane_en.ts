<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_GB" sourcelanguage="en_GB">
<context>
    <name></name>
    <message id="account.setup.windowTitle">
        <source>Add Account</source>
        <translation>Add Account</translation>
    </message>
    <message id="compose.windowTitle">
        <source>New Message</source>
        <translation>New Message</translation>
    </message>
    <message id="error.database.corrupt">
        <source>The database file is damaged or is not a Corvane database.</source>
        <translation>The database file is damaged or is not a Corvane database.</translation>
    </message>
    <message id="error.database.details">
        <source>Details</source>
        <translation>Details</translation>
    </message>
    <message id="error.database.newer">
        <source>The database was written by a newer version of Corvane. Open it with that version or a later one; this version leaves it untouched.</source>
        <translation>The database was written by a newer version of Corvane. Open it with that version or a later one; this version leaves it untouched.</translation>
    </message>
    <message id="error.database.quit">
        <source>Quit Corvane</source>
        <translation>Quit Corvane</translation>
    </message>
    <message id="error.database.restored">
        <source>Updating the database failed. It was restored from the copy made just before, so nothing was lost.</source>
        <translation>Updating the database failed. It was restored from the copy made just before, so nothing was lost.</translation>
    </message>
    <message id="error.database.title">
        <source>Corvane cannot open its mail database</source>
        <translation>Corvane cannot open its mail database</translation>
    </message>
    <message id="folders.cancel">
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message id="folders.create">
        <source>Create</source>
        <translation>Create</translation>
    </message>
    <message id="folders.delete.confirm">
        <source>Delete</source>
        <translation>Delete</translation>
    </message>
    <message id="folders.delete.message ">
        <source>The folder and its %1 messages will be deleted on the server.</source>
        <translation>The folder and its %1 messages will be deleted on the server.</translation>
    </message>
    <message id="folders.delete.messageSub ">
        <source>The folder, its %2 subfolders and their %1 messages will be deleted on the server.</source>
        <translation>The folder, its %2 subfolders and their %1 messages will be deleted on the server.</translation>
    </message>
    <message id="folders.delete.title ">
        <source>Delete the folder “%1”?</source>
        <translation>Delete the folder “%1”?</translation>
    </message>
    <message id="folders.deleteLabel.confirm">
        <source>Delete Label</source>
        <translation>Delete Label</translation>
    </message>
    <message id="folders.deleteLabel.message">
        <source>The label will be removed; the messages stay in All Mail.</source>
        <translation>The label will be removed; the messages stay in All Mail.</translation>
    </message>
    <message id="folders.deleteLabel.messageSub ">
        <source>The label and its %1 sub-labels will be removed; the messages stay in All Mail.</source>
        <translation>The label and its %1 sub-labels will be removed; the messages stay in All Mail.</translation>
    </message>
    <message id="folders.deleteLabel.title ">
        <source>Delete the label “%1”?</source>
        <translation>Delete the label “%1”?</translation>
    </message>
    <message id="folders.error.title">
        <source>The folder could not be changed</source>
        <translation>The folder could not be changed</translation>
    </message>
    <message id="folders.gmailLabels">
        <source>In Gmail, folders are labels.</source>
        <translation>In Gmail, folders are labels.</translation>
    </message>
    <message id="folders.name">
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message id="folders.new.inAccount ">
        <source>In %1</source>
        <translation>In %1</translation>
    </message>
    <message id="folders.new.inFolder">
        <source>In</source>
        <translation>In</translation>
    </message>
    <message id="folders.new.title">
        <source>New Folder</source>
        <translation>New Folder</translation>
    </message>
    <message id="folders.ok">
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message id="folders.rename.save">
        <source>Rename</source>
        <translation>Rename</translation>
    </message>
    <message id="folders.rename.title ">
        <source>Rename “%1”</source>
        <translation>Rename “%1”</translation>
    </message>
    <message id="update.available ">
        <source>Corvane %1 is available.</source>
        <translation>Corvane %1 is available.</translation>
    </message>
    <message id="update.dismiss">
        <source>Dismiss</source>
        <translation>Dismiss</translation>
    </message>
    <message id="update.error.check">
        <source>Corvane could not check for updates.</source>
        <translation>Corvane could not check for updates.</translation>
    </message>
    <message id="update.link">
        <source>What's new</source>
        <translation>What's new</translation>
    </message>
    <message id="update.upToDate">
        <source>Corvane is up to date.</source>
        <translation>Corvane is up to date.</translation>
    </message>
    <message id="actions.archive">
        <source>Archive</source>
        <translation>Archive</translation>
    </message>
    <message id="actions.delete">
        <source>Delete</source>
        <translation>Delete</translation>
    </message>
    <message id="folders.delete">
        <source>Delete Folder…</source>
        <translation>Delete Folder…</translation>
    </message>
    <message id="folders.deleteLabel">
        <source>Delete Label…</source>
        <translation>Delete Label…</translation>
    </message>
    <message id="folders.error.duplicate">
        <source>A folder with that name already exists here.</source>
        <translation>A folder with that name already exists here.</translation>
    </message>
    <message id="folders.error.invalidName">
        <source>Folder names must not be empty, longer than 100 characters or contain “/”.</source>
        <translation>Folder names must not be empty, longer than 100 characters or contain “/”.</translation>
    </message>
    <message id="folders.error.invalidParent">
        <source>A folder cannot be placed there.</source>
        <translation>A folder cannot be placed there.</translation>
    </message>
    <message id="folders.error.notManageable">
        <source>This folder cannot be changed.</source>
        <translation>This folder cannot be changed.</translation>
    </message>
    <message id="folders.error.offline">
        <source>The server could not be reached. Try again when you are online.</source>
        <translation>The server could not be reached. Try again when you are online.</translation>
    </message>
    <message id="folders.error.server">
        <source>The server refused the change.</source>
        <translation>The server refused the change.</translation>
    </message>
    <message id="folders.error.unavailable">
        <source>Folders cannot be managed for this account.</source>
        <translation>Folders cannot be managed for this account.</translation>
    </message>
    <message id="folders.favorite">
        <source>Add to Favourites</source>
        <translation>Add to Favourites</translation>
    </message>
    <message id="folders.moveTo">
        <source>Move To</source>
        <translation>Move To</translation>
    </message>
    <message id="folders.new">
        <source>New Folder…</source>
        <translation>New Folder…</translation>
    </message>
    <message id="folders.newSubfolder">
        <source>New Subfolder…</source>
        <translation>New Subfolder…</translation>
    </message>
    <message id="folders.rename">
        <source>Rename…</source>
        <translation>Rename…</translation>
    </message>
    <message id="folders.topLevel">
        <source>Top Level</source>
        <translation>Top Level</translation>
    </message>
    <message id="folders.unfavorite">
        <source>Remove from Favourites</source>
        <translation>Remove from Favourites</translation>
    </message>
    <message id="list.empty.description">
        <source>There are no messages in this mailbox.</source>
        <translation>There are no messages in this mailbox.</translation>
    </message>
    <message id="list.empty.title">
        <source>No Messages</source>
        <translation>No Messages</translation>
    </message>
    <message id="list.error.description">
        <source>The messages could not be read from the database. Corvane tries again when mail changes.</source>
        <translation>The messages could not be read from the database. Corvane tries again when mail changes.</translation>
    </message>
    <message id="list.error.title">
        <source>Messages Could Not Be Loaded</source>
        <translation>Messages Could Not Be Loaded</translation>
    </message>
    <message id="list.noSelection.title">
        <source>Choose a Mailbox</source>
        <translation>Choose a Mailbox</translation>
    </message>
    <message id="mailbox.archive">
        <source>Archive</source>
        <translation>Archive</translation>
    </message>
    <message id="mailbox.drafts">
        <source>Drafts</source>
        <translation>Drafts</translation>
    </message>
    <message id="mailbox.inbox">
        <source>Inbox</source>
        <translation>Inbox</translation>
    </message>
    <message id="mailbox.sent">
        <source>Sent</source>
        <translation>Sent</translation>
    </message>
    <message id="mailbox.spam">
        <source>Junk</source>
        <translation>Junk</translation>
    </message>
    <message id="mailbox.trash">
        <source>Trash</source>
        <translation>Trash</translation>
    </message>
    <message id="reader.noSubject">
        <source>(No Subject)</source>
        <translation>(No Subject)</translation>
    </message>
    <message id="row.account ">
        <source>Account: %1</source>
        <translation>Account: %1</translation>
    </message>
    <message id="row.attachment">
        <source>Attachment</source>
        <translation>Attachment</translation>
    </message>
    <message id="row.flagged">
        <source>Flagged</source>
        <translation>Flagged</translation>
    </message>
    <message id="row.noReply">
        <source>No reply</source>
        <translation>No reply</translation>
    </message>
    <message id="row.noReply.help ">
        <source>No reply since %1</source>
        <translation>No reply since %1</translation>
    </message>
    <message id="row.returnedFromSnooze">
        <source>Back from snooze</source>
        <translation>Back from snooze</translation>
    </message>
    <message id="row.snoozedUntil ">
        <source>Snoozed until %1</source>
        <translation>Snoozed until %1</translation>
    </message>
    <message id="row.unread">
        <source>Unread</source>
        <translation>Unread</translation>
    </message>
    <message id="search.noResults.description">
        <source>Check the spelling or try other words.</source>
        <translation>Check the spelling or try other words.</translation>
    </message>
    <message id="search.noResults.title">
        <source>No Results</source>
        <translation>No Results</translation>
    </message>
    <message id="search.title">
        <source>Search Results</source>
        <translation>Search Results</translation>
    </message>
    <message id="settings.accounts.status.reauth">
        <source>Sign in again to keep this account syncing.</source>
        <translation>Sign in again to keep this account syncing.</translation>
    </message>
    <message id="shortcuts.toggleFlag">
        <source>Flag</source>
        <translation>Flag</translation>
    </message>
    <message id="sidebar.accountInbox ">
        <source>Inbox of %1</source>
        <translation>Inbox of %1</translation>
    </message>
    <message id="sidebar.accountPaused">
        <source>Syncing is paused</source>
        <translation>Syncing is paused</translation>
    </message>
    <message id="sidebar.addAccount">
        <source>Add Account</source>
        <translation>Add Account</translation>
    </message>
    <message id="sidebar.allDrafts">
        <source>All Drafts</source>
        <translation>All Drafts</translation>
    </message>
    <message id="sidebar.allSent">
        <source>All Sent</source>
        <translation>All Sent</translation>
    </message>
    <message id="sidebar.attachments">
        <source>Attachments</source>
        <translation>Attachments</translation>
    </message>
    <message id="sidebar.favorites">
        <source>Favourites</source>
        <translation>Favourites</translation>
    </message>
    <message id="sidebar.flagged">
        <source>Flagged</source>
        <translation>Flagged</translation>
    </message>
    <message id="sidebar.inboxes">
        <source>Inboxes</source>
        <translation>Inboxes</translation>
    </message>
    <message id="sidebar.noAccounts">
        <source>No accounts yet</source>
        <translation>No accounts yet</translation>
    </message>
    <message id="sidebar.offline">
        <source>Offline</source>
        <translation>Offline</translation>
    </message>
    <message id="sidebar.offline.waiting ">
        <source>Offline, %1 waiting</source>
        <translation>Offline, %1 waiting</translation>
    </message>
    <message id="sidebar.problem.adminConsentRequired">
        <source>An administrator must approve Corvane for this account.</source>
        <translation>An administrator must approve Corvane for this account.</translation>
    </message>
    <message id="sidebar.problem.passwordRejected">
        <source>The server refused the password. Sign in again.</source>
        <translation>The server refused the password. Sign in again.</translation>
    </message>
    <message id="sidebar.problem.reauthRequired">
        <source>Sign in again to keep this account syncing.</source>
        <translation>Sign in again to keep this account syncing.</translation>
    </message>
    <message id="sidebar.queue.discard">
        <source>Discard Failed Sends</source>
        <translation>Discard Failed Sends</translation>
    </message>
    <message id="sidebar.queue.failedSends ">
        <source>%1 not sent</source>
        <translation>%1 not sent</translation>
    </message>
    <message id="sidebar.queue.retry">
        <source>Try Again</source>
        <translation>Try Again</translation>
    </message>
    <message id="sidebar.queue.waiting ">
        <source>%1 changes waiting</source>
        <translation>%1 changes waiting</translation>
    </message>
    <message id="sidebar.scheduled">
        <source>Scheduled</source>
        <translation>Scheduled</translation>
    </message>
    <message id="sidebar.screener">
        <source>Screener</source>
        <translation>Screener</translation>
    </message>
    <message id="sidebar.snoozed">
        <source>Snoozed</source>
        <translation>Snoozed</translation>
    </message>
    <message id="sidebar.syncFailed">
        <source>The last sync failed</source>
        <translation>The last sync failed</translation>
    </message>
    <message id="sidebar.syncing">
        <source>Syncing…</source>
        <translation>Syncing…</translation>
    </message>
    <message id="sidebar.unifiedInbox">
        <source>All Inboxes</source>
        <translation>All Inboxes</translation>
    </message>
    <message id="snooze.menu">
        <source>Snooze</source>
        <translation>Snooze</translation>
    </message>
    <message id="state.loading">
        <source>Loading…</source>
        <translation>Loading…</translation>
    </message>
    <message id="toolbar.newMessage">
        <source>New Message</source>
        <translation>New Message</translation>
    </message>
</context>
</TS>
