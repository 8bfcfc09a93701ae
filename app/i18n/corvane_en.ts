<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_GB" sourcelanguage="en_GB">
<context>
    <name></name>
    <message id="about.license ">
        <source>Licence: %1</source>
        <translation>Licence: %1</translation>
    </message>
    <message id="about.noLicense">
        <source>This build names no licence.</source>
        <translation>This build names no licence.</translation>
    </message>
    <message id="about.version ">
        <source>Version %1</source>
        <translation>Version %1</translation>
    </message>
    <message id="account.adminConsent.banner ">
        <source>An administrator must approve Corvane before %1 can sync.</source>
        <translation>An administrator must approve Corvane before %1 can sync.</translation>
    </message>
    <message id="account.guide.gmail.intro">
        <source>Gmail accounts are added with an app password, which you make in your Google account. Two-step verification must be on.</source>
        <translation>Gmail accounts are added with an app password, which you make in your Google account. Two-step verification must be on.</translation>
    </message>
    <message id="account.guide.gmail.note">
        <source>Google shows the app password only once. Copy it and paste it below.</source>
        <translation>Google shows the app password only once. Copy it and paste it below.</translation>
    </message>
    <message id="account.guide.gmail.open">
        <source>Open Google App Passwords</source>
        <translation>Open Google App Passwords</translation>
    </message>
    <message id="account.guide.gmail.stepA">
        <source>Open the App Passwords page of your Google account and sign in.</source>
        <translation>Open the App Passwords page of your Google account and sign in.</translation>
    </message>
    <message id="account.guide.gmail.stepB">
        <source>Enter a name such as “Corvane” and choose Create.</source>
        <translation>Enter a name such as “Corvane” and choose Create.</translation>
    </message>
    <message id="account.guide.gmail.stepC">
        <source>Copy the 16-character password that Google shows.</source>
        <translation>Copy the 16-character password that Google shows.</translation>
    </message>
    <message id="account.guide.gmail.title">
        <source>Make a Gmail app password</source>
        <translation>Make a Gmail app password</translation>
    </message>
    <message id="account.guide.icloud.intro">
        <source>iCloud Mail is added with an app-specific password, which you make in your Apple Account.</source>
        <translation>iCloud Mail is added with an app-specific password, which you make in your Apple Account.</translation>
    </message>
    <message id="account.guide.icloud.note">
        <source>An app-specific password works only for mail; your Apple Account password stays private.</source>
        <translation>An app-specific password works only for mail; your Apple Account password stays private.</translation>
    </message>
    <message id="account.guide.icloud.open">
        <source>Open Apple Account</source>
        <translation>Open Apple Account</translation>
    </message>
    <message id="account.guide.icloud.stepA">
        <source>Sign in to your Apple Account on the web.</source>
        <translation>Sign in to your Apple Account on the web.</translation>
    </message>
    <message id="account.guide.icloud.stepB">
        <source>Under Sign-In and Security, choose App-Specific Passwords.</source>
        <translation>Under Sign-In and Security, choose App-Specific Passwords.</translation>
    </message>
    <message id="account.guide.icloud.stepC">
        <source>Create a password and name it, for example “Corvane”.</source>
        <translation>Create a password and name it, for example “Corvane”.</translation>
    </message>
    <message id="account.guide.icloud.stepD">
        <source>Copy the password and paste it below.</source>
        <translation>Copy the password and paste it below.</translation>
    </message>
    <message id="account.guide.icloud.title">
        <source>Make an iCloud app-specific password</source>
        <translation>Make an iCloud app-specific password</translation>
    </message>
    <message id="account.ok">
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message id="account.password.banner ">
        <source>The server refused the password for %1.</source>
        <translation>The server refused the password for %1.</translation>
    </message>
    <message id="account.password.button">
        <source>Enter Password…</source>
        <translation>Enter Password…</translation>
    </message>
    <message id="account.error.title">
        <source>Sign-in failed</source>
        <translation>Sign-in failed</translation>
    </message>
    <message id="account.error.notConfigured">
        <source>This version of Corvane has no sign-in for this provider.</source>
        <translation>This version of Corvane has no sign-in for this provider.</translation>
    </message>
    <message id="account.error.adminConsent">
        <source>An administrator of your organisation must approve Corvane before you can sign in.</source>
        <translation>An administrator of your organisation must approve Corvane before you can sign in.</translation>
    </message>
    <message id="account.error.differentAccount ">
        <source>You signed in as %2, but this account is %1. Sign in with %1.</source>
        <translation>You signed in as %2, but this account is %1. Sign in with %1.</translation>
    </message>
    <message id="account.error.signInFailed">
        <source>Signing in did not work. Try again.</source>
        <translation>Signing in did not work. Try again.</translation>
    </message>
    <message id="account.adminConsent.title">
        <source>Your organisation must approve Corvane</source>
        <translation>Your organisation must approve Corvane</translation>
    </message>
    <message id="account.adminConsent.message">
        <source>An administrator of your organisation must allow Corvane to read your mail before you can sign in. Copy the approval link and send it to your administrator.</source>
        <translation>An administrator of your organisation must allow Corvane to read your mail before you can sign in. Copy the approval link and send it to your administrator.</translation>
    </message>
    <message id="account.adminConsent.copyLink">
        <source>Copy Approval Link</source>
        <translation>Copy Approval Link</translation>
    </message>
    <message id="account.reauth.button">
        <source>Sign In Again…</source>
        <translation>Sign In Again…</translation>
    </message>
    <message id="account.reauth.message ">
        <source>Sign in again to keep %1 syncing.</source>
        <translation>Sign in again to keep %1 syncing.</translation>
    </message>
    <message id="account.setup.appPassword">
        <source>App password</source>
        <translation>App password</translation>
    </message>
    <message id="account.setup.back">
        <source>Back</source>
        <translation>Back</translation>
    </message>
    <message id="account.setup.cancel">
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message id="account.setup.certificate.suggest ">
        <source>The server’s certificate is valid for %1.</source>
        <translation>The server’s certificate is valid for %1.</translation>
    </message>
    <message id="account.setup.certificate.use ">
        <source>Use %1</source>
        <translation>Use %1</translation>
    </message>
    <message id="account.setup.confirmHosts ">
        <source>I trust these servers with my password: %1</source>
        <translation>I trust these servers with my password: %1</translation>
    </message>
    <message id="account.setup.continue">
        <source>Continue</source>
        <translation>Continue</translation>
    </message>
    <message id="account.setup.editServers">
        <source>Edit Servers</source>
        <translation>Edit Servers</translation>
    </message>
    <message id="account.setup.email">
        <source>Email</source>
        <translation>Email</translation>
    </message>
    <message id="account.setup.email.prompt">
        <source>name@example.com</source>
        <translation>name@example.com</translation>
    </message>
    <message id="account.setup.error.certificate ">
        <source>The certificate of %1 is not trusted: it may be self-signed, expired or issued by an authority this computer does not know.</source>
        <translation>The certificate of %1 is not trusted: it may be self-signed, expired or issued by an authority this computer does not know.</translation>
    </message>
    <message id="account.setup.error.certificateName ">
        <source>The certificate of %1 is made out for another server name: check the server's host name.</source>
        <translation>The certificate of %1 is made out for another server name: check the server's host name.</translation>
    </message>
    <message id="account.setup.error.other">
        <source>The account could not be added. Check the settings and try again.</source>
        <translation>The account could not be added. Check the settings and try again.</translation>
    </message>
    <message id="account.setup.error.tlsNotOffered ">
        <source>%1 does not offer an encrypted connection.</source>
        <translation>%1 does not offer an encrypted connection.</translation>
    </message>
    <message id="account.setup.error.unreachable ">
        <source>%1 cannot be reached.</source>
        <translation>%1 cannot be reached.</translation>
    </message>
    <message id="account.setup.error.wrongPassword">
        <source>The server did not accept the user name or password.</source>
        <translation>The server did not accept the user name or password.</translation>
    </message>
    <message id="account.setup.error.wrongPassword.gmail">
        <source>Google did not accept the password. Use an app password, not your Google password.</source>
        <translation>Google did not accept the password. Use an app password, not your Google password.</translation>
    </message>
    <message id="account.setup.error.wrongPassword.icloud">
        <source>iCloud did not accept the password. Use an app-specific password, not your Apple Account password.</source>
        <translation>iCloud did not accept the password. Use an app-specific password, not your Apple Account password.</translation>
    </message>
    <message id="account.setup.found ">
        <source>Found: %1 and %2</source>
        <translation>Found: %1 and %2</translation>
    </message>
    <message id="account.setup.incoming">
        <source>Incoming Mail (IMAP)</source>
        <translation>Incoming Mail (IMAP)</translation>
    </message>
    <message id="account.setup.intro">
        <source>Enter your name and email address. Corvane looks up the server settings for you.</source>
        <translation>Enter your name and email address. Corvane looks up the server settings for you.</translation>
    </message>
    <message id="account.setup.lookingUp">
        <source>Looking up server settings…</source>
        <translation>Looking up server settings…</translation>
    </message>
    <message id="account.setup.manual">
        <source>Set Up Manually</source>
        <translation>Set Up Manually</translation>
    </message>
    <message id="account.setup.microsoft">
        <source>Microsoft accounts sign in through Microsoft, without a password here.</source>
        <translation>Microsoft accounts sign in through Microsoft, without a password here.</translation>
    </message>
    <message id="account.setup.name">
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message id="account.setup.name.prompt">
        <source>Your Name</source>
        <translation>Your Name</translation>
    </message>
    <message id="account.setup.notFound">
        <source>No settings were found for this address. Enter the servers below.</source>
        <translation>No settings were found for this address. Enter the servers below.</translation>
    </message>
    <message id="account.setup.outgoing">
        <source>Outgoing Mail (SMTP)</source>
        <translation>Outgoing Mail (SMTP)</translation>
    </message>
    <message id="account.setup.password">
        <source>Password</source>
        <translation>Password</translation>
    </message>
    <message id="account.setup.password.prompt">
        <source>Required</source>
        <translation>Required</translation>
    </message>
    <message id="account.setup.port">
        <source>Port</source>
        <translation>Port</translation>
    </message>
    <message id="account.setup.security">
        <source>Security</source>
        <translation>Security</translation>
    </message>
    <message id="account.setup.security.starttls">
        <source>STARTTLS</source>
        <translation>STARTTLS</translation>
    </message>
    <message id="account.setup.security.tls">
        <source>TLS</source>
        <translation>TLS</translation>
    </message>
    <message id="account.setup.server">
        <source>Server</source>
        <translation>Server</translation>
    </message>
    <message id="account.setup.signIn">
        <source>Sign In</source>
        <translation>Sign In</translation>
    </message>
    <message id="account.setup.title.gmail">
        <source>Add Gmail Account</source>
        <translation>Add Gmail Account</translation>
    </message>
    <message id="account.setup.title.icloud">
        <source>Add iCloud Account</source>
        <translation>Add iCloud Account</translation>
    </message>
    <message id="account.setup.title.other">
        <source>Add Mail Account</source>
        <translation>Add Mail Account</translation>
    </message>
    <message id="account.setup.title.password">
        <source>Enter Password</source>
        <translation>Enter Password</translation>
    </message>
    <message id="account.setup.tlsOnly">
        <source>Corvane connects only over encrypted connections (TLS or STARTTLS).</source>
        <translation>Corvane connects only over encrypted connections (TLS or STARTTLS).</translation>
    </message>
    <message id="account.setup.username">
        <source>User Name</source>
        <translation>User Name</translation>
    </message>
    <message id="account.setup.verifying">
        <source>Verifying…</source>
        <translation>Verifying…</translation>
    </message>
    <message id="account.setup.windowTitle">
        <source>Add Account</source>
        <translation>Add Account</translation>
    </message>
    <message id="actions.archive">
        <source>Archive</source>
        <translation>Archive</translation>
    </message>
    <message id="actions.delete">
        <source>Delete</source>
        <translation>Delete</translation>
    </message>
    <message id="actions.flag">
        <source>Flag</source>
        <translation>Flag</translation>
    </message>
    <message id="actions.markRead">
        <source>Mark as Read</source>
        <translation>Mark as Read</translation>
    </message>
    <message id="actions.markUnread">
        <source>Mark as Unread</source>
        <translation>Mark as Unread</translation>
    </message>
    <message id="actions.moveSeveralAccounts">
        <source>Messages from several accounts cannot be moved together.</source>
        <translation>Messages from several accounts cannot be moved together.</translation>
    </message>
    <message id="actions.moveTo">
        <source>Move To</source>
        <translation>Move To</translation>
    </message>
    <message id="actions.unflag">
        <source>Remove Flag</source>
        <translation>Remove Flag</translation>
    </message>
    <message id="attachments.count ">
        <source>%1 attachments</source>
        <translation>%1 attachments</translation>
    </message>
    <message id="attachments.countOne">
        <source>1 attachment</source>
        <translation>1 attachment</translation>
    </message>
    <message id="attachments.downloadOnDemand">
        <source>Downloaded from the server when you open or save it</source>
        <translation>Downloaded from the server when you open or save it</translation>
    </message>
    <message id="attachments.empty.description">
        <source>Files sent to you in any account appear here.</source>
        <translation>Files sent to you in any account appear here.</translation>
    </message>
    <message id="attachments.empty.title">
        <source>No Attachments</source>
        <translation>No Attachments</translation>
    </message>
    <message id="attachments.filter.account">
        <source>Account</source>
        <translation>Account</translation>
    </message>
    <message id="attachments.filter.anyAccount">
        <source>Any account</source>
        <translation>Any account</translation>
    </message>
    <message id="attachments.filter.anyDate">
        <source>Any date</source>
        <translation>Any date</translation>
    </message>
    <message id="attachments.filter.anyKind">
        <source>Any kind</source>
        <translation>Any kind</translation>
    </message>
    <message id="attachments.filter.anySender">
        <source>Any sender</source>
        <translation>Any sender</translation>
    </message>
    <message id="attachments.filter.date">
        <source>Date</source>
        <translation>Date</translation>
    </message>
    <message id="attachments.filter.kind">
        <source>Kind</source>
        <translation>Kind</translation>
    </message>
    <message id="attachments.filter.month">
        <source>Past month</source>
        <translation>Past month</translation>
    </message>
    <message id="attachments.filter.sender">
        <source>Sender</source>
        <translation>Sender</translation>
    </message>
    <message id="attachments.filter.week">
        <source>Past week</source>
        <translation>Past week</translation>
    </message>
    <message id="attachments.filter.year">
        <source>Past year</source>
        <translation>Past year</translation>
    </message>
    <message id="attachments.indexing " numerus="yes">
        <source>Finding attachments in %1 messages…</source>
        <translation>
            <numerusform>Finding attachments in %1 message…</numerusform>
            <numerusform>Finding attachments in %1 messages…</numerusform>
        </translation>
    </message>
    <message id="attachments.indexingFailed " numerus="yes">
        <source>Attachments of %1 messages could not be listed</source>
        <translation>
            <numerusform>Attachments of %1 message could not be listed</numerusform>
            <numerusform>Attachments of %1 messages could not be listed</numerusform>
        </translation>
    </message>
    <message id="attachments.job.cancel">
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message id="attachments.job.cancelled " numerus="yes">
        <source>Cancelled after %1 files</source>
        <translation>
            <numerusform>Cancelled after %1 file</numerusform>
            <numerusform>Cancelled after %1 files</numerusform>
        </translation>
    </message>
    <message id="attachments.job.close">
        <source>Close</source>
        <translation>Close</translation>
    </message>
    <message id="attachments.job.failed ">
        <source>%1 problems</source>
        <translation>%1 problems</translation>
    </message>
    <message id="attachments.job.failedOne">
        <source>1 problem</source>
        <translation>1 problem</translation>
    </message>
    <message id="attachments.job.nothing">
        <source>Nothing to save</source>
        <translation>Nothing to save</translation>
    </message>
    <message id="attachments.job.preparing">
        <source>Preparing attachments…</source>
        <translation>Preparing attachments…</translation>
    </message>
    <message id="attachments.job.reveal">
        <source>Show in Files</source>
        <translation>Show in Files</translation>
    </message>
    <message id="attachments.job.saved " numerus="yes">
        <source>Saved %1 files to %2</source>
        <translation>
            <numerusform>Saved %1 file to %2</numerusform>
            <numerusform>Saved %1 files to %2</numerusform>
        </translation>
    </message>
    <message id="attachments.job.savedOne ">
        <source>Saved 1 file to %1</source>
        <translation>Saved 1 file to %1</translation>
    </message>
    <message id="attachments.job.saving ">
        <source>Saving file %1 of %2</source>
        <translation>Saving file %1 of %2</translation>
    </message>
    <message id="attachments.job.unreachable ">
        <source>Could not download “%1”</source>
        <translation>Could not download “%1”</translation>
    </message>
    <message id="attachments.kind.archive">
        <source>Archive</source>
        <translation>Archive</translation>
    </message>
    <message id="attachments.kind.audio">
        <source>Audio</source>
        <translation>Audio</translation>
    </message>
    <message id="attachments.kind.calendar">
        <source>Calendar</source>
        <translation>Calendar</translation>
    </message>
    <message id="attachments.kind.document">
        <source>Document</source>
        <translation>Document</translation>
    </message>
    <message id="attachments.kind.image">
        <source>Image</source>
        <translation>Image</translation>
    </message>
    <message id="attachments.kind.other">
        <source>Other</source>
        <translation>Other</translation>
    </message>
    <message id="attachments.kind.pdf">
        <source>PDF</source>
        <translation>PDF</translation>
    </message>
    <message id="attachments.kind.presentation">
        <source>Presentation</source>
        <translation>Presentation</translation>
    </message>
    <message id="attachments.kind.spreadsheet">
        <source>Spreadsheet</source>
        <translation>Spreadsheet</translation>
    </message>
    <message id="attachments.kind.video">
        <source>Video</source>
        <translation>Video</translation>
    </message>
    <message id="attachments.noMatches.description">
        <source>Try another search or change the filters.</source>
        <translation>Try another search or change the filters.</translation>
    </message>
    <message id="attachments.noMatches.title">
        <source>No Matching Attachments</source>
        <translation>No Matching Attachments</translation>
    </message>
    <message id="attachments.noSelection">
        <source>No Attachment Selected</source>
        <translation>No Attachment Selected</translation>
    </message>
    <message id="attachments.notDownloaded">
        <source>Not downloaded yet</source>
        <translation>Not downloaded yet</translation>
    </message>
    <message id="attachments.preview.openExternally">
        <source>Open With Default App</source>
        <translation>Open With Default App</translation>
    </message>
    <message id="attachments.preview.riskyOpen">
        <source>Open Anyway</source>
        <translation>Open Anyway</translation>
    </message>
    <message id="attachments.preview.riskyTitle">
        <source>Open a file that can run programs?</source>
        <translation>Open a file that can run programs?</translation>
    </message>
    <message id="attachments.preview.title ">
        <source>Preview of %1</source>
        <translation>Preview of %1</translation>
    </message>
    <message id="attachments.preview.unsupported">
        <source>This kind of file cannot be previewed in Corvane.</source>
        <translation>This kind of file cannot be previewed in Corvane.</translation>
    </message>
    <message id="attachments.saveAll">
        <source>Save All</source>
        <translation>Save All</translation>
    </message>
    <message id="attachments.saveAll.choose">
        <source>Save Here</source>
        <translation>Save Here</translation>
    </message>
    <message id="attachments.saveAll.command">
        <source>Save Attachments…</source>
        <translation>Save Attachments…</translation>
    </message>
    <message id="attachments.saveAll.count ">
        <source>Save All %1</source>
        <translation>Save All %1</translation>
    </message>
    <message id="attachments.saveAll.help">
        <source>Save the attachments to a folder</source>
        <translation>Save the attachments to a folder</translation>
    </message>
    <message id="attachments.saveAll.known ">
        <source>Save %1 Attachments…</source>
        <translation>Save %1 Attachments…</translation>
    </message>
    <message id="attachments.saveAll.menuOne">
        <source>Save Attachments…</source>
        <translation>Save Attachments…</translation>
    </message>
    <message id="attachments.saveAll.menu ">
        <source>Save All Attachments of %1 Messages…</source>
        <translation>Save All Attachments of %1 Messages…</translation>
    </message>
    <message id="attachments.saveAll.message ">
        <source>Save %1 from This Message</source>
        <translation>Save %1 from This Message</translation>
    </message>
    <message id="attachments.saveAll.messageUnknown">
        <source>Choose a folder for the attachments</source>
        <translation>Choose a folder for the attachments</translation>
    </message>
    <message id="attachments.saveAll.panel ">
        <source>Choose a folder for %1 attachments</source>
        <translation>Choose a folder for %1 attachments</translation>
    </message>
    <message id="attachments.saveAll.thread ">
        <source>Save All %1 in Conversation</source>
        <translation>Save All %1 in Conversation</translation>
    </message>
    <message id="attachments.saveSelected " numerus="yes">
        <source>Save %1 Attachments…</source>
        <translation>
            <numerusform>Save %1 Attachment…</numerusform>
            <numerusform>Save %1 Attachments…</numerusform>
        </translation>
    </message>
    <message id="attachments.search.prompt">
        <source>Search attachments</source>
        <translation>Search attachments</translation>
    </message>
    <message id="attachments.selected " numerus="yes">
        <source>%1 attachments selected</source>
        <translation>
            <numerusform>%1 attachment selected</numerusform>
            <numerusform>%1 attachments selected</numerusform>
        </translation>
    </message>
    <message id="attachments.showMessage">
        <source>Show Message</source>
        <translation>Show Message</translation>
    </message>
    <message id="attachments.subject">
        <source>Subject:</source>
        <translation>Subject:</translation>
    </message>
    <message id="compose.attach">
        <source>Attach</source>
        <translation>Attach</translation>
    </message>
    <message id="compose.attach.large ">
        <source>The attachments add up to %1; some servers refuse messages this large.</source>
        <translation>The attachments add up to %1; some servers refuse messages this large.</translation>
    </message>
    <message id="compose.attach.missing">
        <source>File missing, remove to send</source>
        <translation>File missing, remove to send</translation>
    </message>
    <message id="compose.attach.prompt">
        <source>Attach</source>
        <translation>Attach</translation>
    </message>
    <message id="compose.attach.remove ">
        <source>Remove %1</source>
        <translation>Remove %1</translation>
    </message>
    <message id="compose.attachmentReminder.attach">
        <source>Attach a File…</source>
        <translation>Attach a File…</translation>
    </message>
    <message id="compose.attachmentReminder.message">
        <source>The message mentions an attachment, but no file is attached.</source>
        <translation>The message mentions an attachment, but no file is attached.</translation>
    </message>
    <message id="compose.attachmentReminder.sendWithout">
        <source>Send Without</source>
        <translation>Send Without</translation>
    </message>
    <message id="compose.attachmentReminder.title">
        <source>Did you forget an attachment?</source>
        <translation>Did you forget an attachment?</translation>
    </message>
    <message id="compose.bcc">
        <source>Bcc</source>
        <translation>Bcc</translation>
    </message>
    <message id="compose.body">
        <source>Message</source>
        <translation>Message</translation>
    </message>
    <message id="compose.cancel">
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message id="compose.cc">
        <source>Cc</source>
        <translation>Cc</translation>
    </message>
    <message id="compose.discard">
        <source>Discard</source>
        <translation>Discard</translation>
    </message>
    <message id="compose.discard.confirm">
        <source>Discard Draft</source>
        <translation>Discard Draft</translation>
    </message>
    <message id="compose.discard.message">
        <source>The draft and its attachments will be deleted.</source>
        <translation>The draft and its attachments will be deleted.</translation>
    </message>
    <message id="compose.discard.title">
        <source>Discard this draft?</source>
        <translation>Discard this draft?</translation>
    </message>
    <message id="compose.error.attachmentMissing">
        <source>An attached file is missing. Remove it to send the message.</source>
        <translation>An attached file is missing. Remove it to send the message.</translation>
    </message>
    <message id="compose.error.attachment">
        <source>A file could not be attached.</source>
        <translation>A file could not be attached.</translation>
    </message>
    <message id="compose.error.invalidRecipients">
        <source>A recipient is not a valid address.</source>
        <translation>A recipient is not a valid address.</translation>
    </message>
    <message id="compose.error.internationalRecipient">
        <source>An address has letters outside ASCII before the @; such addresses cannot be sent to from here.</source>
        <translation>An address has letters outside ASCII before the @; such addresses cannot be sent to from here.</translation>
    </message>
    <message id="compose.error.link">
        <source>That is not a web or mail address.</source>
        <translation>That is not a web or mail address.</translation>
    </message>
    <message id="compose.error.noRecipients">
        <source>Add at least one recipient.</source>
        <translation>Add at least one recipient.</translation>
    </message>
    <message id="compose.error.save">
        <source>The draft could not be saved.</source>
        <translation>The draft could not be saved.</translation>
    </message>
    <message id="compose.error.schedulePast">
        <source>Choose a send time later than the undo window.</source>
        <translation>Choose a send time later than the undo window.</translation>
    </message>
    <message id="compose.error.sendFailed">
        <source>The message could not be queued for sending; it is still in Drafts.</source>
        <translation>The message could not be queued for sending; it is still in Drafts.</translation>
    </message>
    <message id="compose.error.sender">
        <source>The sender is not an address of this account.</source>
        <translation>The sender is not an address of this account.</translation>
    </message>
    <message id="compose.find">
        <source>Find in Message</source>
        <translation>Find in Message</translation>
    </message>
    <message id="compose.format.bold">
        <source>Bold</source>
        <translation>Bold</translation>
    </message>
    <message id="compose.format.italic">
        <source>Italic</source>
        <translation>Italic</translation>
    </message>
    <message id="compose.format.link">
        <source>Link</source>
        <translation>Link</translation>
    </message>
    <message id="compose.format.list">
        <source>Bulleted List</source>
        <translation>Bulleted List</translation>
    </message>
    <message id="compose.format.strikethrough">
        <source>Strikethrough</source>
        <translation>Strikethrough</translation>
    </message>
    <message id="compose.format.underline">
        <source>Underline</source>
        <translation>Underline</translation>
    </message>
    <message id="compose.forward.date ">
        <source>Date: %1</source>
        <translation>Date: %1</translation>
    </message>
    <message id="compose.forward.from ">
        <source>From: %1</source>
        <translation>From: %1</translation>
    </message>
    <message id="compose.forward.header">
        <source>---------- Forwarded message ----------</source>
        <translation>---------- Forwarded message ----------</translation>
    </message>
    <message id="compose.forward.subject ">
        <source>Subject: %1</source>
        <translation>Subject: %1</translation>
    </message>
    <message id="compose.forward.to ">
        <source>To: %1</source>
        <translation>To: %1</translation>
    </message>
    <message id="compose.from">
        <source>From</source>
        <translation>From</translation>
    </message>
    <message id="compose.fromAccount ">
        <source>via %1</source>
        <translation>via %1</translation>
    </message>
    <message id="compose.link.apply">
        <source>Apply</source>
        <translation>Apply</translation>
    </message>
    <message id="compose.link.placeholder">
        <source>Web or mail address</source>
        <translation>Web or mail address</translation>
    </message>
    <message id="compose.link.remove">
        <source>Remove Link</source>
        <translation>Remove Link</translation>
    </message>
    <message id="compose.link.title">
        <source>Link</source>
        <translation>Link</translation>
    </message>
    <message id="compose.missing.description">
        <source>This draft was sent, discarded or cannot be read.</source>
        <translation>This draft was sent, discarded or cannot be read.</translation>
    </message>
    <message id="compose.missing.title">
        <source>Draft Not Available</source>
        <translation>Draft Not Available</translation>
    </message>
    <message id="compose.mode">
        <source>Format</source>
        <translation>Format</translation>
    </message>
    <message id="compose.mode.plain">
        <source>Plain Text</source>
        <translation>Plain Text</translation>
    </message>
    <message id="compose.mode.rich">
        <source>Rich Text</source>
        <translation>Rich Text</translation>
    </message>
    <message id="compose.noSubject">
        <source>(No Subject)</source>
        <translation>(No Subject)</translation>
    </message>
    <message id="compose.quoteHeader ">
        <source>On %1, %2 wrote:</source>
        <translation>On %1, %2 wrote:</translation>
    </message>
    <message id="compose.saveFailed">
        <source>Could not save</source>
        <translation>Could not save</translation>
    </message>
    <message id="compose.saved">
        <source>Saved</source>
        <translation>Saved</translation>
    </message>
    <message id="compose.send">
        <source>Send</source>
        <translation>Send</translation>
    </message>
    <message id="compose.send.help ">
        <source>Send (you can undo for %1 seconds)</source>
        <translation>Send (you can undo for %1 seconds)</translation>
    </message>
    <message id="compose.spelling.none">
        <source>No Guesses Found</source>
        <translation>No Guesses Found</translation>
    </message>
    <message id="compose.subject">
        <source>Subject</source>
        <translation>Subject</translation>
    </message>
    <message id="compose.to">
        <source>To</source>
        <translation>To</translation>
    </message>
    <message id="compose.undo">
        <source>Undo</source>
        <translation>Undo</translation>
    </message>
    <message id="compose.undo.failed">
        <source>The message could not be brought back.</source>
        <translation>The message could not be brought back.</translation>
    </message>
    <message id="compose.undo.sending ">
        <source>Sending in %1 s…</source>
        <translation>Sending in %1 s…</translation>
    </message>
    <message id="compose.undo.tooLate">
        <source>Too late to undo: the message is already on its way.</source>
        <translation>Too late to undo: the message is already on its way.</translation>
    </message>
    <message id="compose.warning.confirmTitle ">
        <source>Send from %1?</source>
        <translation>Send from %1?</translation>
    </message>
    <message id="compose.warning.otherAccount ">
        <source>This conversation came to %1, an address of another account.</source>
        <translation>This conversation came to %1, an address of another account.</translation>
    </message>
    <message id="compose.warning.otherAddress ">
        <source>This conversation came to %1.</source>
        <translation>This conversation came to %1.</translation>
    </message>
    <message id="compose.warning.sendAnyway">
        <source>Send Anyway</source>
        <translation>Send Anyway</translation>
    </message>
    <message id="compose.warning.useExpected ">
        <source>Use %1</source>
        <translation>Use %1</translation>
    </message>
    <message id="compose.windowTitle">
        <source>New Message</source>
        <translation>New Message</translation>
    </message>
    <message id="contacts.show">
        <source>Show Contact</source>
        <translation>Show Contact</translation>
    </message>
    <message id="contacts.accountChip ">
        <source>%1 · %2</source>
        <translation>%1 · %2</translation>
    </message>
    <message id="contacts.settings">
        <source>Address Book</source>
        <translation>Address Book</translation>
    </message>
    <message id="contacts.settings.addressBook">
        <source>Suggest recipients from the address book</source>
        <translation>Suggest recipients from the address book</translation>
    </message>
    <message id="contacts.settings.chooseFolder">
        <source>Choose Folder…</source>
        <translation>Choose Folder…</translation>
    </message>
    <message id="contacts.settings.denied">
        <source>None of the address book folders can be read. Choose a folder of vCard files to use your address book.</source>
        <translation>None of the address book folders can be read. Choose a folder of vCard files to use your address book.</translation>
    </message>
    <message id="contacts.settings.folders ">
        <source>vCard folders: %1</source>
        <translation>vCard folders: %1</translation>
    </message>
    <message id="contacts.settings.info">
        <source>Corvane reads the vCard files in these folders, as vdirsyncer or khard keep them, to suggest recipients. Nothing is sent anywhere.</source>
        <translation>Corvane reads the vCard files in these folders, as vdirsyncer or khard keep them, to suggest recipients. Nothing is sent anywhere.</translation>
    </message>
    <message id="contacts.suggestions">
        <source>Suggestions</source>
        <translation>Suggestions</translation>
    </message>
    <message id="contacts.summary ">
        <source>%1 messages · %2 attachments</source>
        <translation>%1 messages · %2 attachments</translation>
    </message>
    <message id="contacts.tab">
        <source>Show</source>
        <translation>Show</translation>
    </message>
    <message id="contacts.tab.attachments">
        <source>Attachments</source>
        <translation>Attachments</translation>
    </message>
    <message id="contacts.tab.mail">
        <source>Messages</source>
        <translation>Messages</translation>
    </message>
    <message id="contacts.write">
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
    <message id="folders.delete">
        <source>Delete Folder…</source>
        <translation>Delete Folder…</translation>
    </message>
    <message id="folders.delete.confirm">
        <source>Delete</source>
        <translation>Delete</translation>
    </message>
    <message id="folders.delete.message " numerus="yes">
        <source>The folder and its %1 messages will be deleted on the server.</source>
        <translation>
            <numerusform>The folder and its %1 message will be deleted on the server.</numerusform>
            <numerusform>The folder and its %1 messages will be deleted on the server.</numerusform>
        </translation>
    </message>
    <message id="folders.delete.messageSub ">
        <source>The folder, its %2 subfolders and their %1 messages will be deleted on the server.</source>
        <translation>The folder, its %2 subfolders and their %1 messages will be deleted on the server.</translation>
    </message>
    <message id="folders.delete.title ">
        <source>Delete the folder “%1”?</source>
        <translation>Delete the folder “%1”?</translation>
    </message>
    <message id="folders.deleteLabel">
        <source>Delete Label…</source>
        <translation>Delete Label…</translation>
    </message>
    <message id="folders.deleteLabel.confirm">
        <source>Delete Label</source>
        <translation>Delete Label</translation>
    </message>
    <message id="folders.deleteLabel.message">
        <source>The label will be removed; the messages stay in All Mail.</source>
        <translation>The label will be removed; the messages stay in All Mail.</translation>
    </message>
    <message id="folders.deleteLabel.messageSub " numerus="yes">
        <source>The label and its %1 sub-labels will be removed; the messages stay in All Mail.</source>
        <translation>
            <numerusform>The label and its %1 sub-label will be removed; the messages stay in All Mail.</numerusform>
            <numerusform>The label and its %1 sub-labels will be removed; the messages stay in All Mail.</numerusform>
        </translation>
    </message>
    <message id="folders.deleteLabel.title ">
        <source>Delete the label “%1”?</source>
        <translation>Delete the label “%1”?</translation>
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
    <message id="folders.error.title">
        <source>The folder could not be changed</source>
        <translation>The folder could not be changed</translation>
    </message>
    <message id="folders.error.unavailable">
        <source>Folders cannot be managed for this account.</source>
        <translation>Folders cannot be managed for this account.</translation>
    </message>
    <message id="folders.favorite">
        <source>Add to Favourites</source>
        <translation>Add to Favourites</translation>
    </message>
    <message id="folders.gmailLabels">
        <source>In Gmail, folders are labels.</source>
        <translation>In Gmail, folders are labels.</translation>
    </message>
    <message id="folders.moveTo">
        <source>Move To</source>
        <translation>Move To</translation>
    </message>
    <message id="folders.name">
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message id="folders.new">
        <source>New Folder…</source>
        <translation>New Folder…</translation>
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
    <message id="folders.newSubfolder">
        <source>New Subfolder…</source>
        <translation>New Subfolder…</translation>
    </message>
    <message id="folders.ok">
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message id="folders.rename">
        <source>Rename…</source>
        <translation>Rename…</translation>
    </message>
    <message id="folders.rename.save">
        <source>Rename</source>
        <translation>Rename</translation>
    </message>
    <message id="folders.rename.title ">
        <source>Rename “%1”</source>
        <translation>Rename “%1”</translation>
    </message>
    <message id="folders.topLevel">
        <source>Top Level</source>
        <translation>Top Level</translation>
    </message>
    <message id="folders.unfavorite">
        <source>Remove from Favourites</source>
        <translation>Remove from Favourites</translation>
    </message>
    <message id="followup.again">
        <source>Remind again</source>
        <translation>Remind again</translation>
    </message>
    <message id="followup.again.done ">
        <source>You will be reminded on %1.</source>
        <translation>You will be reminded on %1.</translation>
    </message>
    <message id="followup.banner.due ">
        <source>No reply since you sent this on %1.</source>
        <translation>No reply since you sent this on %1.</translation>
    </message>
    <message id="followup.banner.waiting ">
        <source>You will be reminded on %1 if nobody replies.</source>
        <translation>You will be reminded on %1 if nobody replies.</translation>
    </message>
    <message id="followup.days ">
        <source>%1 days</source>
        <translation>%1 days</translation>
    </message>
    <message id="followup.days.one">
        <source>1 day</source>
        <translation>1 day</translation>
    </message>
    <message id="followup.done">
        <source>Done</source>
        <translation>Done</translation>
    </message>
    <message id="followup.chosen ">
        <source>Follow up in %1 days</source>
        <translation>Follow up in %1 days</translation>
    </message>
    <message id="followup.chosen.one">
        <source>Follow up in 1 day</source>
        <translation>Follow up in 1 day</translation>
    </message>
    <message id="followup.error.again">
        <source>The reminder could not be moved.</source>
        <translation>The reminder could not be moved.</translation>
    </message>
    <message id="followup.help">
        <source>Bring this message back if nobody replies</source>
        <translation>Bring this message back if nobody replies</translation>
    </message>
    <message id="followup.menu">
        <source>Follow up</source>
        <translation>Follow up</translation>
    </message>
    <message id="followup.menu.header">
        <source>Remind me if nobody replies in</source>
        <translation>Remind me if nobody replies in</translation>
    </message>
    <message id="followup.off">
        <source>No reminder</source>
        <translation>No reminder</translation>
    </message>
    <message id="followup.remove">
        <source>Remove reminder</source>
        <translation>Remove reminder</translation>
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
    <message id="menu.about">
        <source>About Corvane</source>
        <translation>About Corvane</translation>
    </message>
    <message id="menu.checkForUpdates">
        <source>Check for Updates…</source>
        <translation>Check for Updates…</translation>
    </message>
    <message id="menu.drafts">
        <source>Drafts</source>
        <translation>Drafts</translation>
    </message>
    <message id="menu.drafts.empty">
        <source>No Open Drafts</source>
        <translation>No Open Drafts</translation>
    </message>
    <message id="menu.edit">
        <source>Edit</source>
        <translation>Edit</translation>
    </message>
    <message id="menu.file">
        <source>File</source>
        <translation>File</translation>
    </message>
    <message id="menu.help">
        <source>Help</source>
        <translation>Help</translation>
    </message>
    <message id="menu.mailbox">
        <source>Mailbox</source>
        <translation>Mailbox</translation>
    </message>
    <message id="menu.message">
        <source>Message</source>
        <translation>Message</translation>
    </message>
    <message id="menu.preferences">
        <source>Preferences…</source>
        <translation>Preferences…</translation>
    </message>
    <message id="menu.quit">
        <source>Quit</source>
        <translation>Quit</translation>
    </message>
    <message id="multi.noAttachments">
        <source>No attachments in the selected messages</source>
        <translation>No attachments in the selected messages</translation>
    </message>
    <message id="multi.selected " numerus="yes">
        <source>%1 messages selected</source>
        <translation>
            <numerusform>%1 message selected</numerusform>
            <numerusform>%1 messages selected</numerusform>
        </translation>
    </message>
    <message id="multi.unfetched " numerus="yes">
        <source>%1 messages are not downloaded yet; their attachments are fetched when you save.</source>
        <translation>
            <numerusform>%1 message is not downloaded yet; its attachments are fetched when you save.</numerusform>
            <numerusform>%1 messages are not downloaded yet; their attachments are fetched when you save.</numerusform>
        </translation>
    </message>
    <message id="palette.goTo">
        <source>Go to</source>
        <translation>Go to</translation>
    </message>
    <message id="palette.movePrompt">
        <source>Move to…</source>
        <translation>Move to…</translation>
    </message>
    <message id="palette.noResults">
        <source>No results</source>
        <translation>No results</translation>
    </message>
    <message id="palette.open">
        <source>Command Palette</source>
        <translation>Command Palette</translation>
    </message>
    <message id="palette.prompt">
        <source>Type a command or a mailbox…</source>
        <translation>Type a command or a mailbox…</translation>
    </message>
    <message id="palette.searchFor ">
        <source>Search for “%1”</source>
        <translation>Search for “%1”</translation>
    </message>
    <message id="picker.cancel">
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message id="picker.confirm">
        <source>Done</source>
        <translation>Done</translation>
    </message>
    <message id="picker.date">
        <source>Date and time</source>
        <translation>Date and time</translation>
    </message>
    <message id="placeholder.badge">
        <source>Coming later</source>
        <translation>Coming later</translation>
    </message>
    <message id="print.attachments">
        <source>Attachments</source>
        <translation>Attachments</translation>
    </message>
    <message id="print.exportPDF">
        <source>Save as PDF…</source>
        <translation>Save as PDF…</translation>
    </message>
    <message id="print.exportThreadPDF " numerus="yes">
        <source>Save Conversation as PDF (%1 Messages)…</source>
        <translation>
            <numerusform>Save Conversation as PDF (%1 Message)…</numerusform>
            <numerusform>Save Conversation as PDF (%1 Messages)…</numerusform>
        </translation>
    </message>
    <message id="print.failed">
        <source>The message could not be printed.</source>
        <translation>The message could not be printed.</translation>
    </message>
    <message id="print.menu">
        <source>Print</source>
        <translation>Print</translation>
    </message>
    <message id="print.message">
        <source>Print Message…</source>
        <translation>Print Message…</translation>
    </message>
    <message id="print.preparing">
        <source>Preparing to print…</source>
        <translation>Preparing to print…</translation>
    </message>
    <message id="print.thread " numerus="yes">
        <source>Print Conversation (%1 Messages)…</source>
        <translation>
            <numerusform>Print Conversation (%1 Message)…</numerusform>
            <numerusform>Print Conversation (%1 Messages)…</numerusform>
        </translation>
    </message>
    <message id="reader.archive">
        <source>Archive</source>
        <translation>Archive</translation>
    </message>
    <message id="reader.attachment.failed">
        <source>The attachment could not be opened or saved.</source>
        <translation>The attachment could not be opened or saved.</translation>
    </message>
    <message id="reader.attachment.quickLook">
        <source>Preview</source>
        <translation>Preview</translation>
    </message>
    <message id="reader.attachment.risky">
        <source>This kind of file can run programs. Open it only if you trust the sender.</source>
        <translation>This kind of file can run programs. Open it only if you trust the sender.</translation>
    </message>
    <message id="reader.attachment.save">
        <source>Save…</source>
        <translation>Save…</translation>
    </message>
    <message id="reader.body.accessibility">
        <source>Message body</source>
        <translation>Message body</translation>
    </message>
    <message id="reader.bodyFailed">
        <source>The message could not be downloaded.</source>
        <translation>The message could not be downloaded.</translation>
    </message>
    <message id="reader.bodyNotDownloaded">
        <source>This message has not been downloaded yet.</source>
        <translation>This message has not been downloaded yet.</translation>
    </message>
    <message id="reader.bodyPartial">
        <source>Part of this message could not be decoded, so it may be shown incomplete.</source>
        <translation>Part of this message could not be decoded, so it may be shown incomplete.</translation>
    </message>
    <message id="reader.cc">
        <source>Cc:</source>
        <translation>Cc:</translation>
    </message>
    <message id="reader.date">
        <source>Date:</source>
        <translation>Date:</translation>
    </message>
    <message id="reader.flag">
        <source>Flag</source>
        <translation>Flag</translation>
    </message>
    <message id="reader.forward">
        <source>Forward</source>
        <translation>Forward</translation>
    </message>
    <message id="reader.from">
        <source>From:</source>
        <translation>From:</translation>
    </message>
    <message id="reader.links.alert.cancel">
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message id="reader.links.alert.ip ">
        <source>The link leads to the bare address %1 instead of a name.</source>
        <translation>The link leads to the bare address %1 instead of a name.</translation>
    </message>
    <message id="reader.links.alert.mismatch ">
        <source>The link text shows %1, but the link leads to %2.</source>
        <translation>The link text shows %1, but the link leads to %2.</translation>
    </message>
    <message id="reader.links.alert.open">
        <source>Open Link</source>
        <translation>Open Link</translation>
    </message>
    <message id="reader.links.alert.punycode ">
        <source>The link leads to %1, a name written with look-alike characters.</source>
        <translation>The link leads to %1, a name written with look-alike characters.</translation>
    </message>
    <message id="reader.links.alert.title">
        <source>Open This Link?</source>
        <translation>Open This Link?</translation>
    </message>
    <message id="reader.links.alert.userInfo">
        <source>This link puts a name in front of its real address to make it look like another site.</source>
        <translation>This link puts a name in front of its real address to make it look like another site.</translation>
    </message>
    <message id="reader.links.hint">
        <source>Corvane asks before opening them.</source>
        <translation>Corvane asks before opening them.</translation>
    </message>
    <message id="reader.links.warning ">
        <source>%1 links in this message look deceptive</source>
        <translation>%1 links in this message look deceptive</translation>
    </message>
    <message id="reader.links.warningOne">
        <source>1 link in this message looks deceptive</source>
        <translation>1 link in this message looks deceptive</translation>
    </message>
    <message id="reader.loadingBody">
        <source>Downloading the message…</source>
        <translation>Downloading the message…</translation>
    </message>
    <message id="reader.move">
        <source>Move To</source>
        <translation>Move To</translation>
    </message>
    <message id="reader.noPlainText">
        <source>This message has no plain-text version.</source>
        <translation>This message has no plain-text version.</translation>
    </message>
    <message id="reader.noSelection.title">
        <source>No Message Selected</source>
        <translation>No Message Selected</translation>
    </message>
    <message id="reader.noSubject">
        <source>(No Subject)</source>
        <translation>(No Subject)</translation>
    </message>
    <message id="reader.plainFallback">
        <source>This message's formatting could not be shown safely, so its plain text is shown.</source>
        <translation>This message's formatting could not be shown safely, so its plain text is shown.</translation>
    </message>
    <message id="reader.privacy.allowedDomain ">
        <source>Remote content is allowed for everyone at %1</source>
        <translation>Remote content is allowed for everyone at %1</translation>
    </message>
    <message id="reader.privacy.allowedMessage">
        <source>Remote content is shown for this message</source>
        <translation>Remote content is shown for this message</translation>
    </message>
    <message id="reader.privacy.allowedSender">
        <source>Remote content is allowed for this sender</source>
        <translation>Remote content is allowed for this sender</translation>
    </message>
    <message id="reader.privacy.always">
        <source>Always…</source>
        <translation>Always…</translation>
    </message>
    <message id="reader.privacy.alwaysDomain ">
        <source>Always from everyone at %1</source>
        <translation>Always from everyone at %1</translation>
    </message>
    <message id="reader.privacy.alwaysSender ">
        <source>Always from %1</source>
        <translation>Always from %1</translation>
    </message>
    <message id="reader.privacy.remoteBlocked ">
        <source>%1 remote resources blocked</source>
        <translation>%1 remote resources blocked</translation>
    </message>
    <message id="reader.privacy.remoteBlockedOne">
        <source>1 remote resource blocked</source>
        <translation>1 remote resource blocked</translation>
    </message>
    <message id="reader.privacy.showImages">
        <source>Load remote content</source>
        <translation>Load remote content</translation>
    </message>
    <message id="reader.privacy.stopSender">
        <source>Stop allowing</source>
        <translation>Stop allowing</translation>
    </message>
    <message id="reader.privacy.trackerOne">
        <source>1 tracker blocked</source>
        <translation>1 tracker blocked</translation>
    </message>
    <message id="reader.privacy.trackers ">
        <source>%1 trackers blocked</source>
        <translation>%1 trackers blocked</translation>
    </message>
    <message id="reader.reply">
        <source>Reply</source>
        <translation>Reply</translation>
    </message>
    <message id="reader.replyAll">
        <source>Reply All</source>
        <translation>Reply All</translation>
    </message>
    <message id="reader.retry">
        <source>Try Again</source>
        <translation>Try Again</translation>
    </message>
    <message id="reader.showPlain">
        <source>Show Plain Text</source>
        <translation>Show Plain Text</translation>
    </message>
    <message id="reader.snoozedUntil ">
        <source>Snoozed until %1</source>
        <translation>Snoozed until %1</translation>
    </message>
    <message id="reader.to">
        <source>To:</source>
        <translation>To:</translation>
    </message>
    <message id="reader.trash">
        <source>Move to Trash</source>
        <translation>Move to Trash</translation>
    </message>
    <message id="reader.unflag">
        <source>Unflag</source>
        <translation>Unflag</translation>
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
    <message id="rules.account">
        <source>Account</source>
        <translation>Account</translation>
    </message>
    <message id="rules.action">
        <source>Action</source>
        <translation>Action</translation>
    </message>
    <message id="rules.action.archive">
        <source>Archive</source>
        <translation>Archive</translation>
    </message>
    <message id="rules.action.flag">
        <source>Flag</source>
        <translation>Flag</translation>
    </message>
    <message id="rules.action.label">
        <source>Label with</source>
        <translation>Label with</translation>
    </message>
    <message id="rules.action.labelWith ">
        <source>Label with %1</source>
        <translation>Label with %1</translation>
    </message>
    <message id="rules.action.markRead">
        <source>Mark as read</source>
        <translation>Mark as read</translation>
    </message>
    <message id="rules.action.move">
        <source>Move to</source>
        <translation>Move to</translation>
    </message>
    <message id="rules.action.moveTo ">
        <source>Move to %1</source>
        <translation>Move to %1</translation>
    </message>
    <message id="rules.actions">
        <source>Then</source>
        <translation>Then</translation>
    </message>
    <message id="rules.actions.footer">
        <source>Actions run in this order. A message is moved or archived only once, after the other actions.</source>
        <translation>Actions run in this order. A message is moved or archived only once, after the other actions.</translation>
    </message>
    <message id="rules.add">
        <source>Add Rule</source>
        <translation>Add Rule</translation>
    </message>
    <message id="rules.addAction">
        <source>Add Action</source>
        <translation>Add Action</translation>
    </message>
    <message id="rules.addCondition">
        <source>Add Condition</source>
        <translation>Add Condition</translation>
    </message>
    <message id="rules.allAccounts">
        <source>All accounts</source>
        <translation>All accounts</translation>
    </message>
    <message id="rules.and">
        <source> and </source>
        <translation> and </translation>
    </message>
    <message id="rules.chooseAccountFirst">
        <source>Choose an account first</source>
        <translation>Choose an account first</translation>
    </message>
    <message id="rules.conditions">
        <source>When</source>
        <translation>When</translation>
    </message>
    <message id="rules.delete">
        <source>Delete</source>
        <translation>Delete</translation>
    </message>
    <message id="rules.edit">
        <source>Edit…</source>
        <translation>Edit…</translation>
    </message>
    <message id="rules.empty">
        <source>No rules yet. Rules sort, flag and file new mail in your inbox.</source>
        <translation>No rules yet. Rules sort, flag and file new mail in your inbox.</translation>
    </message>
    <message id="rules.enabled">
        <source>Enabled</source>
        <translation>Enabled</translation>
    </message>
    <message id="rules.error.deletingTarget">
        <source>Rules cannot move mail to Trash or Junk.</source>
        <translation>Rules cannot move mail to Trash or Junk.</translation>
    </message>
    <message id="rules.error.emptyName">
        <source>Give the rule a name.</source>
        <translation>Give the rule a name.</translation>
    </message>
    <message id="rules.error.emptyValue">
        <source>Every condition needs a value.</source>
        <translation>Every condition needs a value.</translation>
    </message>
    <message id="rules.error.invalidTarget">
        <source>Choose a folder or label of the rule’s account.</source>
        <translation>Choose a folder or label of the rule’s account.</translation>
    </message>
    <message id="rules.error.needsAccount">
        <source>Choose an account to move or label its mail.</source>
        <translation>Choose an account to move or label its mail.</translation>
    </message>
    <message id="rules.error.noActions">
        <source>Add at least one action.</source>
        <translation>Add at least one action.</translation>
    </message>
    <message id="rules.error.noConditions">
        <source>Add at least one condition.</source>
        <translation>Add at least one condition.</translation>
    </message>
    <message id="rules.error.run">
        <source>The rules could not be run.</source>
        <translation>The rules could not be run.</translation>
    </message>
    <message id="rules.error.save">
        <source>The rule could not be saved. Try again.</source>
        <translation>The rule could not be saved. Try again.</translation>
    </message>
    <message id="rules.field">
        <source>Field</source>
        <translation>Field</translation>
    </message>
    <message id="rules.field.from">
        <source>From</source>
        <translation>From</translation>
    </message>
    <message id="rules.field.hasAttachment">
        <source>Has attachment</source>
        <translation>Has attachment</translation>
    </message>
    <message id="rules.field.subject">
        <source>Subject</source>
        <translation>Subject</translation>
    </message>
    <message id="rules.field.to">
        <source>To or Cc</source>
        <translation>To or Cc</translation>
    </message>
    <message id="rules.footer">
        <source>Rules run on new mail in the inbox after each sync, from top to bottom. Drag a rule to change the order.</source>
        <translation>Rules run on new mail in the inbox after each sync, from top to bottom. Drag a rule to change the order.</translation>
    </message>
    <message id="rules.match">
        <source>Match</source>
        <translation>Match</translation>
    </message>
    <message id="rules.match.all">
        <source>All conditions</source>
        <translation>All conditions</translation>
    </message>
    <message id="rules.match.any">
        <source>Any condition</source>
        <translation>Any condition</translation>
    </message>
    <message id="rules.more">
        <source>More</source>
        <translation>More</translation>
    </message>
    <message id="rules.name">
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message id="rules.name.prompt">
        <source>Newsletters</source>
        <translation>Newsletters</translation>
    </message>
    <message id="rules.noFolders">
        <source>The account has no folders to move to</source>
        <translation>The account has no folders to move to</translation>
    </message>
    <message id="rules.noLabels">
        <source>The account has no labels</source>
        <translation>The account has no labels</translation>
    </message>
    <message id="rules.op.contains">
        <source>contains</source>
        <translation>contains</translation>
    </message>
    <message id="rules.op.doesNotContain">
        <source>does not contain</source>
        <translation>does not contain</translation>
    </message>
    <message id="rules.op.endsWith">
        <source>ends with</source>
        <translation>ends with</translation>
    </message>
    <message id="rules.op.isEqual">
        <source>is</source>
        <translation>is</translation>
    </message>
    <message id="rules.operator">
        <source>Operator</source>
        <translation>Operator</translation>
    </message>
    <message id="rules.or">
        <source> or </source>
        <translation> or </translation>
    </message>
    <message id="rules.ran " numerus="yes">
        <source>Rules matched %1 messages.</source>
        <translation>
            <numerusform>Rules matched %1 message.</numerusform>
            <numerusform>Rules matched %1 messages.</numerusform>
        </translation>
    </message>
    <message id="rules.removeAction">
        <source>Remove Action</source>
        <translation>Remove Action</translation>
    </message>
    <message id="rules.removeCondition">
        <source>Remove Condition</source>
        <translation>Remove Condition</translation>
    </message>
    <message id="rules.runAll">
        <source>Run All Rules Now</source>
        <translation>Run All Rules Now</translation>
    </message>
    <message id="rules.runAll.help">
        <source>Runs every enabled rule over the mail already in your inboxes.</source>
        <translation>Runs every enabled rule over the mail already in your inboxes.</translation>
    </message>
    <message id="rules.runNow">
        <source>Run Now</source>
        <translation>Run Now</translation>
    </message>
    <message id="rules.save">
        <source>Save</source>
        <translation>Save</translation>
    </message>
    <message id="rules.settings">
        <source>Rules</source>
        <translation>Rules</translation>
    </message>
    <message id="rules.target.choose">
        <source>Choose…</source>
        <translation>Choose…</translation>
    </message>
    <message id="scheduled.cancel">
        <source>Cancel Send</source>
        <translation>Cancel Send</translation>
    </message>
    <message id="scheduled.banner ">
        <source>Scheduled for %1</source>
        <translation>Scheduled for %1</translation>
    </message>
    <message id="rules.stop">
        <source>Stop processing more rules</source>
        <translation>Stop processing more rules</translation>
    </message>
    <message id="rules.summary ">
        <source>%1: if %2, then %3</source>
        <translation>%1: if %2, then %3</translation>
    </message>
    <message id="rules.target">
        <source>Target</source>
        <translation>Target</translation>
    </message>
    <message id="rules.value">
        <source>Value</source>
        <translation>Value</translation>
    </message>
    <message id="rules.value.prompt">
        <source>Text</source>
        <translation>Text</translation>
    </message>
    <message id="scheduled.cancelledToDrafts">
        <source>The scheduled message was cancelled and is back in Drafts.</source>
        <translation>The scheduled message was cancelled and is back in Drafts.</translation>
    </message>
    <message id="scheduled.confirm">
        <source>Schedule</source>
        <translation>Schedule</translation>
    </message>
    <message id="scheduled.custom">
        <source>Pick a Date and Time…</source>
        <translation>Pick a Date and Time…</translation>
    </message>
    <message id="scheduled.empty">
        <source>No Scheduled Messages</source>
        <translation>No Scheduled Messages</translation>
    </message>
    <message id="scheduled.empty.detail">
        <source>Messages you send later wait here until their time.</source>
        <translation>Messages you send later wait here until their time.</translation>
    </message>
    <message id="scheduled.error.alreadySent">
        <source>The message has already been sent.</source>
        <translation>The message has already been sent.</translation>
    </message>
    <message id="scheduled.error.cancel">
        <source>The scheduled message could not be cancelled. Try again.</source>
        <translation>The scheduled message could not be cancelled. Try again.</translation>
    </message>
    <message id="scheduled.error.tooLate">
        <source>Too late: the message is already being sent.</source>
        <translation>Too late: the message is already being sent.</translation>
    </message>
    <message id="scheduled.failed">
        <source>Sending failed</source>
        <translation>Sending failed</translation>
    </message>
    <message id="scheduled.menu">
        <source>Send Later</source>
        <translation>Send Later</translation>
    </message>
    <message id="scheduled.mode.local">
        <source>Sent by Corvane from this computer: it must be running then</source>
        <translation>Sent by Corvane from this computer: it must be running then</translation>
    </message>
    <message id="scheduled.mode.local.long">
        <source>Corvane sends this message from this computer. It must be running and online at the chosen time.</source>
        <translation>Corvane sends this message from this computer. It must be running and online at the chosen time.</translation>
    </message>
    <message id="scheduled.mode.provider">
        <source>Held and sent by your mail server</source>
        <translation>Held and sent by your mail server</translation>
    </message>
    <message id="scheduled.mode.provider.long">
        <source>Your mail server holds this message and sends it at the chosen time, even when Corvane is closed.</source>
        <translation>Your mail server holds this message and sends it at the chosen time, even when Corvane is closed.</translation>
    </message>
    <message id="scheduled.monday">
        <source>Monday morning</source>
        <translation>Monday morning</translation>
    </message>
    <message id="scheduled.pickTitle">
        <source>Send Later</source>
        <translation>Send Later</translation>
    </message>
    <message id="scheduled.reschedule">
        <source>Reschedule</source>
        <translation>Reschedule</translation>
    </message>
    <message id="scheduled.sendNow">
        <source>Send Now</source>
        <translation>Send Now</translation>
    </message>
    <message id="scheduled.tomorrowAfternoon">
        <source>Tomorrow afternoon</source>
        <translation>Tomorrow afternoon</translation>
    </message>
    <message id="scheduled.tomorrowMorning">
        <source>Tomorrow morning</source>
        <translation>Tomorrow morning</translation>
    </message>
    <message id="screener.account.footer">
        <source>Turning the screener off shows held mail in the inbox again.</source>
        <translation>Turning the screener off shows held mail in the inbox again.</translation>
    </message>
    <message id="screener.approve">
        <source>Allow</source>
        <translation>Allow</translation>
    </message>
    <message id="screener.approved ">
        <source>Mail from %1 now reaches your inbox.</source>
        <translation>Mail from %1 now reaches your inbox.</translation>
    </message>
    <message id="screener.banner.detail ">
        <source>%1 has not written to you before.</source>
        <translation>%1 has not written to you before.</translation>
    </message>
    <message id="screener.banner.title">
        <source>New sender: do you want mail from them?</source>
        <translation>New sender: do you want mail from them?</translation>
    </message>
    <message id="screener.block">
        <source>Block</source>
        <translation>Block</translation>
    </message>
    <message id="screener.block.confirm">
        <source>Block</source>
        <translation>Block</translation>
    </message>
    <message id="screener.blocked ">
        <source>Mail from %1 now goes to %2.</source>
        <translation>Mail from %1 now goes to %2.</translation>
    </message>
    <message id="screener.blockedSince ">
        <source>Blocked since %1</source>
        <translation>Blocked since %1</translation>
    </message>
    <message id="screener.enabled">
        <source>Screen first-time senders</source>
        <translation>Screen first-time senders</translation>
    </message>
    <message id="screener.error.decide">
        <source>The sender could not be updated.</source>
        <translation>The sender could not be updated.</translation>
    </message>
    <message id="screener.error.folder">
        <source>Screened-out mail cannot go to this folder.</source>
        <translation>Screened-out mail cannot go to this folder.</translation>
    </message>
    <message id="screener.folder">
        <source>Screener folder</source>
        <translation>Screener folder</translation>
    </message>
    <message id="screener.folder.detail ">
        <source>Mail from %1 and later mail from blocked senders of this account will be moved to this folder.</source>
        <translation>Mail from %1 and later mail from blocked senders of this account will be moved to this folder.</translation>
    </message>
    <message id="screener.folder.note">
        <source>You can change the folder later in the screener settings.</source>
        <translation>You can change the folder later in the screener settings.</translation>
    </message>
    <message id="screener.folder.title">
        <source>Where should blocked mail go?</source>
        <translation>Where should blocked mail go?</translation>
    </message>
    <message id="screener.forget">
        <source>Forget</source>
        <translation>Forget</translation>
    </message>
    <message id="screener.forget.help">
        <source>Forget this decision; the sender's mail stays where it is.</source>
        <translation>Forget this decision; the sender's mail stays where it is.</translation>
    </message>
    <message id="screener.settings">
        <source>Screener</source>
        <translation>Screener</translation>
    </message>
    <message id="screener.settings.intro">
        <source>The screener holds mail from people who have not written to you before until you allow or block them. Blocked senders' mail goes to the folder you choose.</source>
        <translation>The screener holds mail from people who have not written to you before until you allow or block them. Blocked senders' mail goes to the folder you choose.</translation>
    </message>
    <message id="screener.settings.noAccounts">
        <source>Add an account to use the screener.</source>
        <translation>Add an account to use the screener.</translation>
    </message>
    <message id="search.noResults.description">
        <source>Check the spelling or try other words.</source>
        <translation>Check the spelling or try other words.</translation>
    </message>
    <message id="search.noResults.title">
        <source>No Results</source>
        <translation>No Results</translation>
    </message>
    <message id="search.prompt">
        <source>Search mail</source>
        <translation>Search mail</translation>
    </message>
    <message id="search.title">
        <source>Search Results</source>
        <translation>Search Results</translation>
    </message>
    <message id="selfTest.keychain.locked">
        <source>The desktop's keyring is locked: unlock it (it asks for your login password) and try again.</source>
        <translation>The desktop's keyring is locked: unlock it (it asks for your login password) and try again.</translation>
    </message>
    <message id="selfTest.keychain.noSecretService">
        <source>No keyring answers: Corvane keeps passwords in the desktop's keyring (the Secret Service), and none is running. Start GNOME Keyring or KWallet, for instance by logging in to a desktop session, and try again.</source>
        <translation>No keyring answers: Corvane keeps passwords in the desktop's keyring (the Secret Service), and none is running. Start GNOME Keyring or KWallet, for instance by logging in to a desktop session, and try again.</translation>
    </message>
    <message id="settings.accounts">
        <source>Accounts</source>
        <translation>Accounts</translation>
    </message>
    <message id="settings.accounts.cancel">
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message id="settings.accounts.editServer">
        <source>Edit Servers…</source>
        <translation>Edit Servers…</translation>
    </message>
    <message id="settings.accounts.empty">
        <source>No accounts yet.</source>
        <translation>No accounts yet.</translation>
    </message>
    <message id="settings.accounts.remove">
        <source>Remove</source>
        <translation>Remove</translation>
    </message>
    <message id="settings.accounts.removeConfirm.button">
        <source>Remove Account</source>
        <translation>Remove Account</translation>
    </message>
    <message id="settings.accounts.removeConfirm.message">
        <source>Its mail is deleted from this computer and its password or sign-in is forgotten. The mail on the server stays.</source>
        <translation>Its mail is deleted from this computer and its password or sign-in is forgotten. The mail on the server stays.</translation>
    </message>
    <message id="settings.accounts.removeConfirm.title ">
        <source>Remove the account %1?</source>
        <translation>Remove the account %1?</translation>
    </message>
    <message id="settings.accounts.removeFailed.message">
        <source>The account could not be deleted from the database. It is still set up and its password is kept. Try again later.</source>
        <translation>The account could not be deleted from the database. It is still set up and its password is kept. Try again later.</translation>
    </message>
    <message id="settings.accounts.removeFailed.title ">
        <source>The account %1 could not be removed</source>
        <translation>The account %1 could not be removed</translation>
    </message>
    <message id="settings.accounts.status.adminConsent">
        <source>Waiting for an administrator&apos;s consent.</source>
        <translation>Waiting for an administrator&apos;s consent.</translation>
    </message>
    <message id="settings.accounts.status.ok">
        <source>Connected</source>
        <translation>Connected</translation>
    </message>
    <message id="settings.accounts.status.password">
        <source>The server refused the password.</source>
        <translation>The server refused the password.</translation>
    </message>
    <message id="settings.accounts.status.reauth">
        <source>Sign in again to keep this account syncing.</source>
        <translation>Sign in again to keep this account syncing.</translation>
    </message>
    <message id="settings.ai">
        <source>AI</source>
        <translation>AI</translation>
    </message>
    <message id="settings.compose">
        <source>Compose</source>
        <translation>Compose</translation>
    </message>
    <message id="settings.compose.account">
        <source>Account</source>
        <translation>Account</translation>
    </message>
    <message id="settings.compose.noAccounts">
        <source>Add an account to give it a signature.</source>
        <translation>Add an account to give it a signature.</translation>
    </message>
    <message id="settings.compose.saveFailed">
        <source>The signature could not be saved.</source>
        <translation>The signature could not be saved.</translation>
    </message>
    <message id="settings.compose.saveSignature">
        <source>Save Signature</source>
        <translation>Save Signature</translation>
    </message>
    <message id="settings.compose.saved">
        <source>Saved</source>
        <translation>Saved</translation>
    </message>
    <message id="settings.compose.signature">
        <source>Signature</source>
        <translation>Signature</translation>
    </message>
    <message id="settings.compose.signatures">
        <source>Signatures</source>
        <translation>Signatures</translation>
    </message>
    <message id="settings.compose.undo">
        <source>Undo send</source>
        <translation>Undo send</translation>
    </message>
    <message id="settings.compose.undoInfo">
        <source>A sent message waits this long before it leaves, so you can take it back.</source>
        <translation>A sent message waits this long before it leaves, so you can take it back.</translation>
    </message>
    <message id="settings.compose.undoSeconds " numerus="yes">
        <source>Delay: %1 seconds</source>
        <translation>
            <numerusform>Delay: %1 second</numerusform>
            <numerusform>Delay: %1 seconds</numerusform>
        </translation>
    </message>
    <message id="settings.general">
        <source>General</source>
        <translation>General</translation>
    </message>
    <message id="settings.general.dataLocation">
        <source>Data folder</source>
        <translation>Data folder</translation>
    </message>
    <message id="settings.general.language">
        <source>Language</source>
        <translation>Language</translation>
    </message>
    <message id="settings.general.languageInfo">
        <source>Corvane is shown in the language of your desktop session (English or Swedish). Change the language in your desktop's settings and start Corvane again.</source>
        <translation>Corvane is shown in the language of your desktop session (English or Swedish). Change the language in your desktop's settings and start Corvane again.</translation>
    </message>
    <message id="settings.general.showInFinder">
        <source>Show in File Manager</source>
        <translation>Show in File Manager</translation>
    </message>
    <message id="settings.general.version ">
        <source>%1 (build %2)</source>
        <translation>%1 (build %2)</translation>
    </message>
    <message id="settings.general.versionLabel">
        <source>Version</source>
        <translation>Version</translation>
    </message>
    <message id="settings.mail">
        <source>Mail</source>
        <translation>Mail</translation>
    </message>
    <message id="settings.mail.accountOnRows">
        <source>Show account on rows</source>
        <translation>Show account on rows</translation>
    </message>
    <message id="settings.mail.accountOnRows.always">
        <source>Always</source>
        <translation>Always</translation>
    </message>
    <message id="settings.mail.accountOnRows.combined">
        <source>In combined lists only</source>
        <translation>In combined lists only</translation>
    </message>
    <message id="settings.mail.afterMove">
        <source>After archiving or deleting</source>
        <translation>After archiving or deleting</translation>
    </message>
    <message id="settings.mail.afterMove.next">
        <source>Select the next message</source>
        <translation>Select the next message</translation>
    </message>
    <message id="settings.mail.afterMove.none">
        <source>Select nothing</source>
        <translation>Select nothing</translation>
    </message>
    <message id="settings.mail.afterMove.previous">
        <source>Select the previous message</source>
        <translation>Select the previous message</translation>
    </message>
    <message id="settings.mail.confirmEmptyDelete">
        <source>Ask before deleting an empty folder</source>
        <translation>Ask before deleting an empty folder</translation>
    </message>
    <message id="settings.mail.folders">
        <source>Folders</source>
        <translation>Folders</translation>
    </message>
    <message id="settings.mail.foldersInfo">
        <source>A folder with messages or subfolders is always confirmed before it is deleted.</source>
        <translation>A folder with messages or subfolders is always confirmed before it is deleted.</translation>
    </message>
    <message id="settings.mail.inboxes">
        <source>Message list</source>
        <translation>Message list</translation>
    </message>
    <message id="settings.mail.markRead">
        <source>Mark as read</source>
        <translation>Mark as read</translation>
    </message>
    <message id="settings.mail.markRead.delay">
        <source>After 2 seconds</source>
        <translation>After 2 seconds</translation>
    </message>
    <message id="settings.mail.markRead.manual">
        <source>Never (manually)</source>
        <translation>Never (manually)</translation>
    </message>
    <message id="settings.mail.markRead.open">
        <source>When opened</source>
        <translation>When opened</translation>
    </message>
    <message id="settings.mail.operators">
        <source>Filters: from: to: subject: has:attachment before:2024-01-31 after:2024-01-01. Swedish works too: från: till: ämne: har: före: efter:</source>
        <translation>Filters: from: to: subject: has:attachment before:2024-01-31 after:2024-01-01. Swedish works too: från: till: ämne: har: före: efter:</translation>
    </message>
    <message id="settings.mail.search">
        <source>Search</source>
        <translation>Search</translation>
    </message>
    <message id="settings.mail.searchScope">
        <source>Search in</source>
        <translation>Search in</translation>
    </message>
    <message id="settings.mail.searchScope.all">
        <source>All mail</source>
        <translation>All mail</translation>
    </message>
    <message id="settings.mail.searchScope.mailbox">
        <source>The selected mailbox</source>
        <translation>The selected mailbox</translation>
    </message>
    <message id="settings.placeholder">
        <source>This part of Corvane is not available yet.</source>
        <translation>This part of Corvane is not available yet.</translation>
    </message>
    <message id="settings.privacy">
        <source>Privacy</source>
        <translation>Privacy</translation>
    </message>
    <message id="settings.windowTitle">
        <source>Settings</source>
        <translation>Settings</translation>
    </message>
    <message id="shortcuts.column.action">
        <source>Command</source>
        <translation>Command</translation>
    </message>
    <message id="shortcuts.column.gmail">
        <source>Single key</source>
        <translation>Single key</translation>
    </message>
    <message id="shortcuts.goArchive">
        <source>Go to Archive</source>
        <translation>Go to Archive</translation>
    </message>
    <message id="shortcuts.goDrafts">
        <source>Go to Drafts</source>
        <translation>Go to Drafts</translation>
    </message>
    <message id="shortcuts.goInbox">
        <source>Go to Inbox</source>
        <translation>Go to Inbox</translation>
    </message>
    <message id="shortcuts.goSent">
        <source>Go to Sent</source>
        <translation>Go to Sent</translation>
    </message>
    <message id="shortcuts.goTrash">
        <source>Go to Trash</source>
        <translation>Go to Trash</translation>
    </message>
    <message id="shortcuts.list">
        <source>Shortcuts</source>
        <translation>Shortcuts</translation>
    </message>
    <message id="shortcuts.moveTo">
        <source>Move To…</source>
        <translation>Move To…</translation>
    </message>
    <message id="shortcuts.next">
        <source>Next Message</source>
        <translation>Next Message</translation>
    </message>
    <message id="shortcuts.previous">
        <source>Previous Message</source>
        <translation>Previous Message</translation>
    </message>
    <message id="shortcuts.search">
        <source>Search</source>
        <translation>Search</translation>
    </message>
    <message id="shortcuts.settings">
        <source>Shortcuts</source>
        <translation>Shortcuts</translation>
    </message>
    <message id="shortcuts.style">
        <source>Style</source>
        <translation>Style</translation>
    </message>
    <message id="shortcuts.style.corvane">
        <source>Corvane</source>
        <translation>Corvane</translation>
    </message>
    <message id="shortcuts.style.corvaneInfo">
        <source>Commands use Ctrl with a key, as in most desktop programs.</source>
        <translation>Commands use Ctrl with a key, as in most desktop programs.</translation>
    </message>
    <message id="shortcuts.style.gmail">
        <source>Gmail (single keys)</source>
        <translation>Gmail (single keys)</translation>
    </message>
    <message id="shortcuts.style.gmailInfo">
        <source>Single keys work as in Gmail while no text field has the focus, beside the Ctrl shortcuts.</source>
        <translation>Single keys work as in Gmail while no text field has the focus, beside the Ctrl shortcuts.</translation>
    </message>
    <message id="shortcuts.toggleFlag">
        <source>Flag</source>
        <translation>Flag</translation>
    </message>
    <message id="shortcuts.toggleRead">
        <source>Toggle Read</source>
        <translation>Toggle Read</translation>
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
    <message id="sidebar.addGmail">
        <source>Sign In with Google…</source>
        <translation>Sign In with Google…</translation>
    </message>
    <message id="sidebar.addGmailPassword">
        <source>Gmail with an App Password…</source>
        <translation>Gmail with an App Password…</translation>
    </message>
    <message id="sidebar.addICloud">
        <source>iCloud Mail…</source>
        <translation>iCloud Mail…</translation>
    </message>
    <message id="sidebar.addMicrosoft">
        <source>Sign In with Microsoft…</source>
        <translation>Sign In with Microsoft…</translation>
    </message>
    <message id="sidebar.addOther">
        <source>Other IMAP Account…</source>
        <translation>Other IMAP Account…</translation>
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
    <message id="sidebar.queue.discard">
        <source>Discard Failed Sends</source>
        <translation>Discard Failed Sends</translation>
    </message>
    <message id="sidebar.queue.failedSends " numerus="yes">
        <source>%1 not sent</source>
        <translation>
            <numerusform>%1 not sent</numerusform>
            <numerusform>%1 not sent</numerusform>
        </translation>
    </message>
    <message id="sidebar.queue.retry">
        <source>Try Again</source>
        <translation>Try Again</translation>
    </message>
    <message id="sidebar.queue.waiting " numerus="yes">
        <source>%1 changes waiting</source>
        <translation>
            <numerusform>%1 change waiting</numerusform>
            <numerusform>%1 changes waiting</numerusform>
        </translation>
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
    <message id="snooze.cancel">
        <source>Cancel snooze</source>
        <translation>Cancel snooze</translation>
    </message>
    <message id="snooze.confirm">
        <source>Snooze</source>
        <translation>Snooze</translation>
    </message>
    <message id="snooze.custom">
        <source>Pick a date and time…</source>
        <translation>Pick a date and time…</translation>
    </message>
    <message id="snooze.done ">
        <source>Snoozed until %1.</source>
        <translation>Snoozed until %1.</translation>
    </message>
    <message id="snooze.error.failed">
        <source>The messages could not be snoozed.</source>
        <translation>The messages could not be snoozed.</translation>
    </message>
    <message id="snooze.error.past">
        <source>Choose a time in the future.</source>
        <translation>Choose a time in the future.</translation>
    </message>
    <message id="snooze.laterToday">
        <source>Later today</source>
        <translation>Later today</translation>
    </message>
    <message id="snooze.localNote">
        <source>Snoozing is kept on this computer only; other devices still show the message.</source>
        <translation>Snoozing is kept on this computer only; other devices still show the message.</translation>
    </message>
    <message id="snooze.menu">
        <source>Snooze</source>
        <translation>Snooze</translation>
    </message>
    <message id="snooze.menuEllipsis">
        <source>Snooze…</source>
        <translation>Snooze…</translation>
    </message>
    <message id="snooze.nextWeek">
        <source>Next week</source>
        <translation>Next week</translation>
    </message>
    <message id="snooze.pickTitle">
        <source>Snooze until</source>
        <translation>Snooze until</translation>
    </message>
    <message id="snooze.thisEvening">
        <source>This evening</source>
        <translation>This evening</translation>
    </message>
    <message id="snooze.tomorrow">
        <source>Tomorrow</source>
        <translation>Tomorrow</translation>
    </message>
    <message id="snooze.weekend">
        <source>This weekend</source>
        <translation>This weekend</translation>
    </message>
    <message id="state.loading">
        <source>Loading…</source>
        <translation>Loading…</translation>
    </message>
    <message id="templates.body">
        <source>Text</source>
        <translation>Text</translation>
    </message>
    <message id="templates.delete">
        <source>Delete Template</source>
        <translation>Delete Template</translation>
    </message>
    <message id="templates.deleteFailed">
        <source>The template could not be deleted.</source>
        <translation>The template could not be deleted.</translation>
    </message>
    <message id="templates.empty">
        <source>You have no templates yet. Create them in Settings.</source>
        <translation>You have no templates yet. Create them in Settings.</translation>
    </message>
    <message id="templates.empty.short">
        <source>No templates</source>
        <translation>No templates</translation>
    </message>
    <message id="templates.info">
        <source>Select a template, or add one with +.</source>
        <translation>Select a template, or add one with +.</translation>
    </message>
    <message id="templates.insert">
        <source>Template</source>
        <translation>Template</translation>
    </message>
    <message id="templates.insert.help">
        <source>Insert a template (Ctrl+K)</source>
        <translation>Insert a template (Ctrl+K)</translation>
    </message>
    <message id="templates.manage">
        <source>Manage Templates…</source>
        <translation>Manage Templates…</translation>
    </message>
    <message id="templates.name">
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message id="templates.new">
        <source>New Template</source>
        <translation>New Template</translation>
    </message>
    <message id="templates.noMatch">
        <source>No template matches.</source>
        <translation>No template matches.</translation>
    </message>
    <message id="templates.quickReply">
        <source>Quick Reply with Template</source>
        <translation>Quick Reply with Template</translation>
    </message>
    <message id="templates.sample">
        <source>Hello {first name},



Best regards</source>
        <translation>Hello {first name},



Best regards</translation>
    </message>
    <message id="templates.save">
        <source>Save</source>
        <translation>Save</translation>
    </message>
    <message id="templates.saveFailed">
        <source>The template could not be saved.</source>
        <translation>The template could not be saved.</translation>
    </message>
    <message id="templates.search">
        <source>Search templates</source>
        <translation>Search templates</translation>
    </message>
    <message id="templates.settings">
        <source>Templates</source>
        <translation>Templates</translation>
    </message>
    <message id="templates.subject">
        <source>Subject</source>
        <translation>Subject</translation>
    </message>
    <message id="templates.untitled">
        <source>Untitled template</source>
        <translation>Untitled template</translation>
    </message>
    <message id="templates.variablesHelp">
        <source>Variables: {first name} the recipient's first name, {date} today's date, {sender account} your address.</source>
        <translation>Variables: {first name} the recipient's first name, {date} today's date, {sender account} your address.</translation>
    </message>
    <message id="templates.variablesHint">
        <source>{first name}, {date} and {sender account} are filled in.</source>
        <translation>{first name}, {date} and {sender account} are filled in.</translation>
    </message>
    <message id="toolbar.newMessage">
        <source>New Message</source>
        <translation>New Message</translation>
    </message>
    <message id="unsubscribe.already ">
        <source>Unsubscribed %1</source>
        <translation>Unsubscribed %1</translation>
    </message>
    <message id="unsubscribe.button">
        <source>Unsubscribe</source>
        <translation>Unsubscribe</translation>
    </message>
    <message id="unsubscribe.confirm.mailto ">
        <source>To stop mail from %1, an unsubscribe message is sent from %2 to %3.</source>
        <translation>To stop mail from %1, an unsubscribe message is sent from %2 to %3.</translation>
    </message>
    <message id="unsubscribe.confirm.open">
        <source>Open Page</source>
        <translation>Open Page</translation>
    </message>
    <message id="unsubscribe.confirm.send">
        <source>Send</source>
        <translation>Send</translation>
    </message>
    <message id="unsubscribe.confirm.title">
        <source>Unsubscribe from This List?</source>
        <translation>Unsubscribe from This List?</translation>
    </message>
    <message id="unsubscribe.confirm.web ">
        <source>To stop mail from %1, the list&apos;s page at %2 opens in your browser.</source>
        <translation>To stop mail from %1, the list&apos;s page at %2 opens in your browser.</translation>
    </message>
    <message id="unsubscribe.done ">
        <source>Unsubscribed from %1</source>
        <translation>Unsubscribed from %1</translation>
    </message>
    <message id="unsubscribe.failed">
        <source>Could not unsubscribe. Try again later.</source>
        <translation>Could not unsubscribe. Try again later.</translation>
    </message>
    <message id="unsubscribe.help.confirm">
        <source>Asks before writing to the list or opening its page</source>
        <translation>Asks before writing to the list or opening its page</translation>
    </message>
    <message id="unsubscribe.help.oneClick">
        <source>Leaves the mailing list at once, in one click</source>
        <translation>Leaves the mailing list at once, in one click</translation>
    </message>
    <message id="unsubscribe.mailQueued ">
        <source>Sending the unsubscribe message for %1</source>
        <translation>Sending the unsubscribe message for %1</translation>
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
    <message id="update.noUpdateHost">
        <source>This build of Corvane has no update service: your package manager installs updates.</source>
        <translation>This build of Corvane has no update service: your package manager installs updates.</translation>
    </message>
    <message id="update.upToDate">
        <source>Corvane is up to date.</source>
        <translation>Corvane is up to date.</translation>
    </message>
</context>
</TS>
