<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="sv_SE" sourcelanguage="en_GB">
<context>
    <name></name>
    <message id="about.license ">
        <source>Licence: %1</source>
        <translation>Licens: %1</translation>
    </message>
    <message id="about.noLicense">
        <source>This build names no licence.</source>
        <translation>Det här bygget anger ingen licens.</translation>
    </message>
    <message id="about.version ">
        <source>Version %1</source>
        <translation>Version %1</translation>
    </message>
    <message id="account.adminConsent.banner ">
        <source>An administrator must approve Corvane before %1 can sync.</source>
        <translation>En administratör måste godkänna Corvane innan %1 kan synkroniseras.</translation>
    </message>
    <message id="account.guide.gmail.intro">
        <source>Gmail accounts are added with an app password, which you make in your Google account. Two-step verification must be on.</source>
        <translation>Gmail-konton läggs till med ett applösenord som du skapar i ditt Google-konto. Tvåstegsverifiering måste vara påslagen.</translation>
    </message>
    <message id="account.guide.gmail.note">
        <source>Google shows the app password only once. Copy it and paste it below.</source>
        <translation>Google visar applösenordet bara en gång. Kopiera det och klistra in det nedan.</translation>
    </message>
    <message id="account.guide.gmail.open">
        <source>Open Google App Passwords</source>
        <translation>Öppna Googles applösenord</translation>
    </message>
    <message id="account.guide.gmail.stepA">
        <source>Open the App Passwords page of your Google account and sign in.</source>
        <translation>Öppna sidan Applösenord i ditt Google-konto och logga in.</translation>
    </message>
    <message id="account.guide.gmail.stepB">
        <source>Enter a name such as “Corvane” and choose Create.</source>
        <translation>Ange ett namn, till exempel ”Corvane”, och välj Skapa.</translation>
    </message>
    <message id="account.guide.gmail.stepC">
        <source>Copy the 16-character password that Google shows.</source>
        <translation>Kopiera lösenordet på 16 tecken som Google visar.</translation>
    </message>
    <message id="account.guide.gmail.title">
        <source>Make a Gmail app password</source>
        <translation>Skapa ett applösenord för Gmail</translation>
    </message>
    <message id="account.guide.icloud.intro">
        <source>iCloud Mail is added with an app-specific password, which you make in your Apple Account.</source>
        <translation>iCloud Mail läggs till med ett appspecifikt lösenord som du skapar i ditt Apple-konto.</translation>
    </message>
    <message id="account.guide.icloud.note">
        <source>An app-specific password works only for mail; your Apple Account password stays private.</source>
        <translation>Ett appspecifikt lösenord gäller bara för e-post; lösenordet till ditt Apple-konto förblir privat.</translation>
    </message>
    <message id="account.guide.icloud.open">
        <source>Open Apple Account</source>
        <translation>Öppna Apple-kontot</translation>
    </message>
    <message id="account.guide.icloud.stepA">
        <source>Sign in to your Apple Account on the web.</source>
        <translation>Logga in på ditt Apple-konto på webben.</translation>
    </message>
    <message id="account.guide.icloud.stepB">
        <source>Under Sign-In and Security, choose App-Specific Passwords.</source>
        <translation>Välj Appspecifika lösenord under Inloggning och säkerhet.</translation>
    </message>
    <message id="account.guide.icloud.stepC">
        <source>Create a password and name it, for example “Corvane”.</source>
        <translation>Skapa ett lösenord och ge det ett namn, till exempel ”Corvane”.</translation>
    </message>
    <message id="account.guide.icloud.stepD">
        <source>Copy the password and paste it below.</source>
        <translation>Kopiera lösenordet och klistra in det nedan.</translation>
    </message>
    <message id="account.guide.icloud.title">
        <source>Make an iCloud app-specific password</source>
        <translation>Skapa ett appspecifikt lösenord för iCloud</translation>
    </message>
    <message id="account.ok">
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message id="account.password.banner ">
        <source>The server refused the password for %1.</source>
        <translation>Servern nekade lösenordet för %1.</translation>
    </message>
    <message id="account.password.button">
        <source>Enter Password…</source>
        <translation>Ange lösenord…</translation>
    </message>
    <message id="account.error.title">
        <source>Sign-in failed</source>
        <translation>Inloggningen misslyckades</translation>
    </message>
    <message id="account.error.notConfigured">
        <source>This version of Corvane has no sign-in for this provider.</source>
        <translation>Den här versionen av Corvane kan inte logga in hos den här leverantören.</translation>
    </message>
    <message id="account.error.adminConsent">
        <source>An administrator of your organisation must approve Corvane before you can sign in.</source>
        <translation>En administratör i din organisation måste godkänna Corvane innan du kan logga in.</translation>
    </message>
    <message id="account.error.differentAccount ">
        <source>You signed in as %2, but this account is %1. Sign in with %1.</source>
        <translation>Du loggade in som %2, men kontot är %1. Logga in med %1.</translation>
    </message>
    <message id="account.error.signInFailed">
        <source>Signing in did not work. Try again.</source>
        <translation>Inloggningen fungerade inte. Försök igen.</translation>
    </message>
    <message id="account.adminConsent.title">
        <source>Your organisation must approve Corvane</source>
        <translation>Din organisation måste godkänna Corvane</translation>
    </message>
    <message id="account.adminConsent.message">
        <source>An administrator of your organisation must allow Corvane to read your mail before you can sign in. Copy the approval link and send it to your administrator.</source>
        <translation>En administratör i din organisation måste tillåta Corvane att läsa din e-post innan du kan logga in. Kopiera godkännandelänken och skicka den till din administratör.</translation>
    </message>
    <message id="account.adminConsent.copyLink">
        <source>Copy Approval Link</source>
        <translation>Kopiera godkännandelänk</translation>
    </message>
    <message id="account.reauth.button">
        <source>Sign In Again…</source>
        <translation>Logga in igen…</translation>
    </message>
    <message id="account.reauth.message ">
        <source>Sign in again to keep %1 syncing.</source>
        <translation>Logga in igen för att %1 ska fortsätta synkroniseras.</translation>
    </message>
    <message id="account.setup.appPassword">
        <source>App password</source>
        <translation>Applösenord</translation>
    </message>
    <message id="account.setup.back">
        <source>Back</source>
        <translation>Tillbaka</translation>
    </message>
    <message id="account.setup.cancel">
        <source>Cancel</source>
        <translation>Avbryt</translation>
    </message>
    <message id="account.setup.certificate.suggest ">
        <source>The server’s certificate is valid for %1.</source>
        <translation>Serverns certifikat gäller för %1.</translation>
    </message>
    <message id="account.setup.certificate.use ">
        <source>Use %1</source>
        <translation>Använd %1</translation>
    </message>
    <message id="account.setup.confirmHosts ">
        <source>I trust these servers with my password: %1</source>
        <translation>Jag litar på att dessa servrar får mitt lösenord: %1</translation>
    </message>
    <message id="account.setup.continue">
        <source>Continue</source>
        <translation>Fortsätt</translation>
    </message>
    <message id="account.setup.editServers">
        <source>Edit Servers</source>
        <translation>Ändra servrar</translation>
    </message>
    <message id="account.setup.email">
        <source>Email</source>
        <translation>E-post</translation>
    </message>
    <message id="account.setup.email.prompt">
        <source>name@example.com</source>
        <translation>namn@exempel.se</translation>
    </message>
    <message id="account.setup.error.certificate ">
        <source>The certificate of %1 is not trusted: it may be self-signed, expired or issued by an authority this computer does not know.</source>
        <translation>Certifikatet för %1 är inte betrott: det kan vara självsignerat, ha gått ut eller vara utfärdat av en utfärdare som den här datorn inte känner.</translation>
    </message>
    <message id="account.setup.error.certificateName ">
        <source>The certificate of %1 is made out for another server name: check the server's host name.</source>
        <translation>Certifikatet för %1 är utfärdat för ett annat servernamn: kontrollera serverns värdnamn.</translation>
    </message>
    <message id="account.setup.error.other">
        <source>The account could not be added. Check the settings and try again.</source>
        <translation>Kontot kunde inte läggas till. Kontrollera inställningarna och försök igen.</translation>
    </message>
    <message id="account.setup.error.tlsNotOffered ">
        <source>%1 does not offer an encrypted connection.</source>
        <translation>%1 erbjuder ingen krypterad anslutning.</translation>
    </message>
    <message id="account.setup.error.unreachable ">
        <source>%1 cannot be reached.</source>
        <translation>%1 går inte att nå.</translation>
    </message>
    <message id="account.setup.error.wrongPassword">
        <source>The server did not accept the user name or password.</source>
        <translation>Servern godtog inte användarnamnet eller lösenordet.</translation>
    </message>
    <message id="account.setup.error.wrongPassword.gmail">
        <source>Google did not accept the password. Use an app password, not your Google password.</source>
        <translation>Google godtog inte lösenordet. Använd ett applösenord, inte ditt Google-lösenord.</translation>
    </message>
    <message id="account.setup.error.wrongPassword.icloud">
        <source>iCloud did not accept the password. Use an app-specific password, not your Apple Account password.</source>
        <translation>iCloud godtog inte lösenordet. Använd ett appspecifikt lösenord, inte lösenordet till ditt Apple-konto.</translation>
    </message>
    <message id="account.setup.found ">
        <source>Found: %1 and %2</source>
        <translation>Hittade: %1 och %2</translation>
    </message>
    <message id="account.setup.incoming">
        <source>Incoming Mail (IMAP)</source>
        <translation>Inkommande e-post (IMAP)</translation>
    </message>
    <message id="account.setup.intro">
        <source>Enter your name and email address. Corvane looks up the server settings for you.</source>
        <translation>Ange ditt namn och din e-postadress. Corvane söker upp serverinställningarna åt dig.</translation>
    </message>
    <message id="account.setup.lookingUp">
        <source>Looking up server settings…</source>
        <translation>Söker serverinställningar…</translation>
    </message>
    <message id="account.setup.manual">
        <source>Set Up Manually</source>
        <translation>Ställ in manuellt</translation>
    </message>
    <message id="account.setup.microsoft">
        <source>Microsoft accounts sign in through Microsoft, without a password here.</source>
        <translation>Microsoft-konton loggar in via Microsoft, utan lösenord här.</translation>
    </message>
    <message id="account.setup.name">
        <source>Name</source>
        <translation>Namn</translation>
    </message>
    <message id="account.setup.name.prompt">
        <source>Your Name</source>
        <translation>Ditt namn</translation>
    </message>
    <message id="account.setup.notFound">
        <source>No settings were found for this address. Enter the servers below.</source>
        <translation>Inga inställningar hittades för adressen. Ange servrarna nedan.</translation>
    </message>
    <message id="account.setup.outgoing">
        <source>Outgoing Mail (SMTP)</source>
        <translation>Utgående e-post (SMTP)</translation>
    </message>
    <message id="account.setup.password">
        <source>Password</source>
        <translation>Lösenord</translation>
    </message>
    <message id="account.setup.password.prompt">
        <source>Required</source>
        <translation>Krävs</translation>
    </message>
    <message id="account.setup.port">
        <source>Port</source>
        <translation>Port</translation>
    </message>
    <message id="account.setup.security">
        <source>Security</source>
        <translation>Säkerhet</translation>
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
        <translation>Logga in</translation>
    </message>
    <message id="account.setup.title.gmail">
        <source>Add Gmail Account</source>
        <translation>Lägg till Gmail-konto</translation>
    </message>
    <message id="account.setup.title.icloud">
        <source>Add iCloud Account</source>
        <translation>Lägg till iCloud-konto</translation>
    </message>
    <message id="account.setup.title.other">
        <source>Add Mail Account</source>
        <translation>Lägg till e-postkonto</translation>
    </message>
    <message id="account.setup.title.password">
        <source>Enter Password</source>
        <translation>Ange lösenord</translation>
    </message>
    <message id="account.setup.tlsOnly">
        <source>Corvane connects only over encrypted connections (TLS or STARTTLS).</source>
        <translation>Corvane ansluter bara över krypterade anslutningar (TLS eller STARTTLS).</translation>
    </message>
    <message id="account.setup.username">
        <source>User Name</source>
        <translation>Användarnamn</translation>
    </message>
    <message id="account.setup.verifying">
        <source>Verifying…</source>
        <translation>Kontrollerar…</translation>
    </message>
    <message id="account.setup.windowTitle">
        <source>Add Account</source>
        <translation>Lägg till konto</translation>
    </message>
    <message id="actions.archive">
        <source>Archive</source>
        <translation>Arkivera</translation>
    </message>
    <message id="actions.delete">
        <source>Delete</source>
        <translation>Radera</translation>
    </message>
    <message id="actions.flag">
        <source>Flag</source>
        <translation>Flagga</translation>
    </message>
    <message id="actions.markRead">
        <source>Mark as Read</source>
        <translation>Markera som läst</translation>
    </message>
    <message id="actions.markUnread">
        <source>Mark as Unread</source>
        <translation>Markera som oläst</translation>
    </message>
    <message id="actions.moveSeveralAccounts">
        <source>Messages from several accounts cannot be moved together.</source>
        <translation>Meddelanden från flera konton kan inte flyttas tillsammans.</translation>
    </message>
    <message id="actions.moveTo">
        <source>Move To</source>
        <translation>Flytta till</translation>
    </message>
    <message id="actions.unflag">
        <source>Remove Flag</source>
        <translation>Ta bort flagga</translation>
    </message>
    <message id="attachments.count ">
        <source>%1 attachments</source>
        <translation>%1 bilagor</translation>
    </message>
    <message id="attachments.countOne">
        <source>1 attachment</source>
        <translation>1 bilaga</translation>
    </message>
    <message id="attachments.downloadOnDemand">
        <source>Downloaded from the server when you open or save it</source>
        <translation>Hämtas från servern när du öppnar eller sparar den</translation>
    </message>
    <message id="attachments.empty.description">
        <source>Files sent to you in any account appear here.</source>
        <translation>Filer som skickas till dig i något konto visas här.</translation>
    </message>
    <message id="attachments.empty.title">
        <source>No Attachments</source>
        <translation>Inga bilagor</translation>
    </message>
    <message id="attachments.filter.account">
        <source>Account</source>
        <translation>Konto</translation>
    </message>
    <message id="attachments.filter.anyAccount">
        <source>Any account</source>
        <translation>Alla konton</translation>
    </message>
    <message id="attachments.filter.anyDate">
        <source>Any date</source>
        <translation>Alla datum</translation>
    </message>
    <message id="attachments.filter.anyKind">
        <source>Any kind</source>
        <translation>Alla typer</translation>
    </message>
    <message id="attachments.filter.anySender">
        <source>Any sender</source>
        <translation>Alla avsändare</translation>
    </message>
    <message id="attachments.filter.date">
        <source>Date</source>
        <translation>Datum</translation>
    </message>
    <message id="attachments.filter.kind">
        <source>Kind</source>
        <translation>Typ</translation>
    </message>
    <message id="attachments.filter.month">
        <source>Past month</source>
        <translation>Senaste månaden</translation>
    </message>
    <message id="attachments.filter.sender">
        <source>Sender</source>
        <translation>Avsändare</translation>
    </message>
    <message id="attachments.filter.week">
        <source>Past week</source>
        <translation>Senaste veckan</translation>
    </message>
    <message id="attachments.filter.year">
        <source>Past year</source>
        <translation>Senaste året</translation>
    </message>
    <message id="attachments.indexing " numerus="yes">
        <source>Finding attachments in %1 messages…</source>
        <translation>
            <numerusform>Letar bilagor i %1 meddelande …</numerusform>
            <numerusform>Letar bilagor i %1 meddelanden …</numerusform>
        </translation>
    </message>
    <message id="attachments.indexingFailed " numerus="yes">
        <source>Attachments of %1 messages could not be listed</source>
        <translation>
            <numerusform>Bilagorna i %1 meddelande kunde inte listas</numerusform>
            <numerusform>Bilagorna i %1 meddelanden kunde inte listas</numerusform>
        </translation>
    </message>
    <message id="attachments.job.cancel">
        <source>Cancel</source>
        <translation>Avbryt</translation>
    </message>
    <message id="attachments.job.cancelled " numerus="yes">
        <source>Cancelled after %1 files</source>
        <translation>
            <numerusform>Avbrutet efter %1 fil</numerusform>
            <numerusform>Avbrutet efter %1 filer</numerusform>
        </translation>
    </message>
    <message id="attachments.job.close">
        <source>Close</source>
        <translation>Stäng</translation>
    </message>
    <message id="attachments.job.failed ">
        <source>%1 problems</source>
        <translation>%1 problem</translation>
    </message>
    <message id="attachments.job.failedOne">
        <source>1 problem</source>
        <translation>1 problem</translation>
    </message>
    <message id="attachments.job.nothing">
        <source>Nothing to save</source>
        <translation>Inget att spara</translation>
    </message>
    <message id="attachments.job.preparing">
        <source>Preparing attachments…</source>
        <translation>Förbereder bilagor …</translation>
    </message>
    <message id="attachments.job.reveal">
        <source>Show in Files</source>
        <translation>Visa i Filer</translation>
    </message>
    <message id="attachments.job.saved " numerus="yes">
        <source>Saved %1 files to %2</source>
        <translation>
            <numerusform>Sparade %1 fil i %2</numerusform>
            <numerusform>Sparade %1 filer i %2</numerusform>
        </translation>
    </message>
    <message id="attachments.job.savedOne ">
        <source>Saved 1 file to %1</source>
        <translation>Sparade 1 fil i %1</translation>
    </message>
    <message id="attachments.job.saving ">
        <source>Saving file %1 of %2</source>
        <translation>Sparar fil %1 av %2</translation>
    </message>
    <message id="attachments.job.unreachable ">
        <source>Could not download “%1”</source>
        <translation>Kunde inte hämta ”%1”</translation>
    </message>
    <message id="attachments.kind.archive">
        <source>Archive</source>
        <translation>Arkiv</translation>
    </message>
    <message id="attachments.kind.audio">
        <source>Audio</source>
        <translation>Ljud</translation>
    </message>
    <message id="attachments.kind.calendar">
        <source>Calendar</source>
        <translation>Kalender</translation>
    </message>
    <message id="attachments.kind.document">
        <source>Document</source>
        <translation>Dokument</translation>
    </message>
    <message id="attachments.kind.image">
        <source>Image</source>
        <translation>Bild</translation>
    </message>
    <message id="attachments.kind.other">
        <source>Other</source>
        <translation>Annat</translation>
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
        <translation>Kalkylblad</translation>
    </message>
    <message id="attachments.kind.video">
        <source>Video</source>
        <translation>Video</translation>
    </message>
    <message id="attachments.noMatches.description">
        <source>Try another search or change the filters.</source>
        <translation>Prova en annan sökning eller ändra filtren.</translation>
    </message>
    <message id="attachments.noMatches.title">
        <source>No Matching Attachments</source>
        <translation>Inga matchande bilagor</translation>
    </message>
    <message id="attachments.noSelection">
        <source>No Attachment Selected</source>
        <translation>Ingen bilaga vald</translation>
    </message>
    <message id="attachments.notDownloaded">
        <source>Not downloaded yet</source>
        <translation>Inte hämtad än</translation>
    </message>
    <message id="attachments.preview.openExternally">
        <source>Open With Default App</source>
        <translation>Öppna med standardprogrammet</translation>
    </message>
    <message id="attachments.preview.riskyOpen">
        <source>Open Anyway</source>
        <translation>Öppna ändå</translation>
    </message>
    <message id="attachments.preview.riskyTitle">
        <source>Open a file that can run programs?</source>
        <translation>Öppna en fil som kan köra program?</translation>
    </message>
    <message id="attachments.preview.title ">
        <source>Preview of %1</source>
        <translation>Förhandsvisning av %1</translation>
    </message>
    <message id="attachments.preview.unsupported">
        <source>This kind of file cannot be previewed in Corvane.</source>
        <translation>Den här sortens fil kan inte förhandsvisas i Corvane.</translation>
    </message>
    <message id="attachments.saveAll">
        <source>Save All</source>
        <translation>Spara alla</translation>
    </message>
    <message id="attachments.saveAll.choose">
        <source>Save Here</source>
        <translation>Spara här</translation>
    </message>
    <message id="attachments.saveAll.command">
        <source>Save Attachments…</source>
        <translation>Spara bilagor…</translation>
    </message>
    <message id="attachments.saveAll.count ">
        <source>Save All %1</source>
        <translation>Spara alla %1</translation>
    </message>
    <message id="attachments.saveAll.help">
        <source>Save the attachments to a folder</source>
        <translation>Spara bilagorna i en mapp</translation>
    </message>
    <message id="attachments.saveAll.known ">
        <source>Save %1 Attachments…</source>
        <translation>Spara %1 bilagor …</translation>
    </message>
    <message id="attachments.saveAll.menuOne">
        <source>Save Attachments…</source>
        <translation>Spara bilagor…</translation>
    </message>
    <message id="attachments.saveAll.menu ">
        <source>Save All Attachments of %1 Messages…</source>
        <translation>Spara alla bilagor från %1 meddelanden…</translation>
    </message>
    <message id="attachments.saveAll.message ">
        <source>Save %1 from This Message</source>
        <translation>Spara %1 från det här meddelandet</translation>
    </message>
    <message id="attachments.saveAll.messageUnknown">
        <source>Choose a folder for the attachments</source>
        <translation>Välj en mapp för bilagorna</translation>
    </message>
    <message id="attachments.saveAll.panel ">
        <source>Choose a folder for %1 attachments</source>
        <translation>Välj en mapp för %1 bilagor</translation>
    </message>
    <message id="attachments.saveAll.thread ">
        <source>Save All %1 in Conversation</source>
        <translation>Spara alla %1 i konversationen</translation>
    </message>
    <message id="attachments.saveSelected " numerus="yes">
        <source>Save %1 Attachments…</source>
        <translation>
            <numerusform>Spara %1 bilaga …</numerusform>
            <numerusform>Spara %1 bilagor …</numerusform>
        </translation>
    </message>
    <message id="attachments.search.prompt">
        <source>Search attachments</source>
        <translation>Sök bilagor</translation>
    </message>
    <message id="attachments.selected " numerus="yes">
        <source>%1 attachments selected</source>
        <translation>
            <numerusform>%1 bilaga markerad</numerusform>
            <numerusform>%1 bilagor markerade</numerusform>
        </translation>
    </message>
    <message id="attachments.showMessage">
        <source>Show Message</source>
        <translation>Visa meddelande</translation>
    </message>
    <message id="attachments.subject">
        <source>Subject:</source>
        <translation>Ämne:</translation>
    </message>
    <message id="compose.attach">
        <source>Attach</source>
        <translation>Bifoga</translation>
    </message>
    <message id="compose.attach.large ">
        <source>The attachments add up to %1; some servers refuse messages this large.</source>
        <translation>Bilagorna är sammanlagt %1; vissa servrar tar inte emot så stora meddelanden.</translation>
    </message>
    <message id="compose.attach.missing">
        <source>File missing, remove to send</source>
        <translation>Filen saknas, ta bort för att skicka</translation>
    </message>
    <message id="compose.attach.prompt">
        <source>Attach</source>
        <translation>Bifoga</translation>
    </message>
    <message id="compose.attach.remove ">
        <source>Remove %1</source>
        <translation>Ta bort %1</translation>
    </message>
    <message id="compose.attachmentReminder.attach">
        <source>Attach a File…</source>
        <translation>Bifoga en fil…</translation>
    </message>
    <message id="compose.attachmentReminder.message">
        <source>The message mentions an attachment, but no file is attached.</source>
        <translation>Meddelandet nämner en bilaga, men ingen fil är bifogad.</translation>
    </message>
    <message id="compose.attachmentReminder.sendWithout">
        <source>Send Without</source>
        <translation>Skicka utan</translation>
    </message>
    <message id="compose.attachmentReminder.title">
        <source>Did you forget an attachment?</source>
        <translation>Glömde du en bilaga?</translation>
    </message>
    <message id="compose.bcc">
        <source>Bcc</source>
        <translation>Hemlig kopia</translation>
    </message>
    <message id="compose.body">
        <source>Message</source>
        <translation>Meddelande</translation>
    </message>
    <message id="compose.cancel">
        <source>Cancel</source>
        <translation>Avbryt</translation>
    </message>
    <message id="compose.cc">
        <source>Cc</source>
        <translation>Kopia</translation>
    </message>
    <message id="compose.discard">
        <source>Discard</source>
        <translation>Släng</translation>
    </message>
    <message id="compose.discard.confirm">
        <source>Discard Draft</source>
        <translation>Släng utkastet</translation>
    </message>
    <message id="compose.discard.message">
        <source>The draft and its attachments will be deleted.</source>
        <translation>Utkastet och dess bilagor raderas.</translation>
    </message>
    <message id="compose.discard.title">
        <source>Discard this draft?</source>
        <translation>Vill du slänga utkastet?</translation>
    </message>
    <message id="compose.error.attachmentMissing">
        <source>An attached file is missing. Remove it to send the message.</source>
        <translation>En bifogad fil saknas. Ta bort den för att skicka meddelandet.</translation>
    </message>
    <message id="compose.error.attachment">
        <source>A file could not be attached.</source>
        <translation>En fil kunde inte bifogas.</translation>
    </message>
    <message id="compose.error.invalidRecipients">
        <source>A recipient is not a valid address.</source>
        <translation>En mottagare är ingen giltig adress.</translation>
    </message>
    <message id="compose.error.internationalRecipient">
        <source>An address has letters outside ASCII before the @; such addresses cannot be sent to from here.</source>
        <translation>En adress har tecken utanför ASCII före @; till sådana adresser går det inte att skicka härifrån.</translation>
    </message>
    <message id="compose.error.link">
        <source>That is not a web or mail address.</source>
        <translation>Det är ingen webb- eller e-postadress.</translation>
    </message>
    <message id="compose.error.noRecipients">
        <source>Add at least one recipient.</source>
        <translation>Lägg till minst en mottagare.</translation>
    </message>
    <message id="compose.error.save">
        <source>The draft could not be saved.</source>
        <translation>Utkastet kunde inte sparas.</translation>
    </message>
    <message id="compose.error.schedulePast">
        <source>Choose a send time later than the undo window.</source>
        <translation>Välj en sändningstid efter ångerfönstret.</translation>
    </message>
    <message id="compose.error.sendFailed">
        <source>The message could not be queued for sending; it is still in Drafts.</source>
        <translation>Meddelandet kunde inte köas för att skickas; det finns kvar bland utkasten.</translation>
    </message>
    <message id="compose.error.sender">
        <source>The sender is not an address of this account.</source>
        <translation>Avsändaren är ingen adress för det här kontot.</translation>
    </message>
    <message id="compose.find">
        <source>Find in Message</source>
        <translation>Sök i meddelandet</translation>
    </message>
    <message id="compose.format.bold">
        <source>Bold</source>
        <translation>Fetstil</translation>
    </message>
    <message id="compose.format.italic">
        <source>Italic</source>
        <translation>Kursiv</translation>
    </message>
    <message id="compose.format.link">
        <source>Link</source>
        <translation>Länk</translation>
    </message>
    <message id="compose.format.list">
        <source>Bulleted List</source>
        <translation>Punktlista</translation>
    </message>
    <message id="compose.format.strikethrough">
        <source>Strikethrough</source>
        <translation>Genomstruken</translation>
    </message>
    <message id="compose.format.underline">
        <source>Underline</source>
        <translation>Understruken</translation>
    </message>
    <message id="compose.forward.date ">
        <source>Date: %1</source>
        <translation>Datum: %1</translation>
    </message>
    <message id="compose.forward.from ">
        <source>From: %1</source>
        <translation>Från: %1</translation>
    </message>
    <message id="compose.forward.header">
        <source>---------- Forwarded message ----------</source>
        <translation>---------- Vidarebefordrat meddelande ----------</translation>
    </message>
    <message id="compose.forward.subject ">
        <source>Subject: %1</source>
        <translation>Ämne: %1</translation>
    </message>
    <message id="compose.forward.to ">
        <source>To: %1</source>
        <translation>Till: %1</translation>
    </message>
    <message id="compose.from">
        <source>From</source>
        <translation>Från</translation>
    </message>
    <message id="compose.fromAccount ">
        <source>via %1</source>
        <translation>via %1</translation>
    </message>
    <message id="compose.link.apply">
        <source>Apply</source>
        <translation>Använd</translation>
    </message>
    <message id="compose.link.placeholder">
        <source>Web or mail address</source>
        <translation>Webb- eller e-postadress</translation>
    </message>
    <message id="compose.link.remove">
        <source>Remove Link</source>
        <translation>Ta bort länk</translation>
    </message>
    <message id="compose.link.title">
        <source>Link</source>
        <translation>Länk</translation>
    </message>
    <message id="compose.missing.description">
        <source>This draft was sent, discarded or cannot be read.</source>
        <translation>Utkastet har skickats, slängts eller kan inte läsas.</translation>
    </message>
    <message id="compose.missing.title">
        <source>Draft Not Available</source>
        <translation>Utkastet finns inte</translation>
    </message>
    <message id="compose.mode">
        <source>Format</source>
        <translation>Format</translation>
    </message>
    <message id="compose.mode.plain">
        <source>Plain Text</source>
        <translation>Ren text</translation>
    </message>
    <message id="compose.mode.rich">
        <source>Rich Text</source>
        <translation>Formaterad text</translation>
    </message>
    <message id="compose.noSubject">
        <source>(No Subject)</source>
        <translation>(Ingen ämnesrad)</translation>
    </message>
    <message id="compose.quoteHeader ">
        <source>On %1, %2 wrote:</source>
        <translation>Den %1 skrev %2:</translation>
    </message>
    <message id="compose.saveFailed">
        <source>Could not save</source>
        <translation>Kunde inte spara</translation>
    </message>
    <message id="compose.saved">
        <source>Saved</source>
        <translation>Sparat</translation>
    </message>
    <message id="compose.send">
        <source>Send</source>
        <translation>Skicka</translation>
    </message>
    <message id="compose.send.help ">
        <source>Send (you can undo for %1 seconds)</source>
        <translation>Skicka (du kan ångra i %1 sekunder)</translation>
    </message>
    <message id="compose.spelling.none">
        <source>No Guesses Found</source>
        <translation>Inga förslag</translation>
    </message>
    <message id="compose.subject">
        <source>Subject</source>
        <translation>Ämne</translation>
    </message>
    <message id="compose.to">
        <source>To</source>
        <translation>Till</translation>
    </message>
    <message id="compose.undo">
        <source>Undo</source>
        <translation>Ångra</translation>
    </message>
    <message id="compose.undo.failed">
        <source>The message could not be brought back.</source>
        <translation>Meddelandet kunde inte hämtas tillbaka.</translation>
    </message>
    <message id="compose.undo.sending ">
        <source>Sending in %1 s…</source>
        <translation>Skickas om %1 s…</translation>
    </message>
    <message id="compose.undo.tooLate">
        <source>Too late to undo: the message is already on its way.</source>
        <translation>För sent att ångra: meddelandet är redan på väg.</translation>
    </message>
    <message id="compose.warning.confirmTitle ">
        <source>Send from %1?</source>
        <translation>Skicka från %1?</translation>
    </message>
    <message id="compose.warning.otherAccount ">
        <source>This conversation came to %1, an address of another account.</source>
        <translation>Konversationen kom till %1, en adress på ett annat konto.</translation>
    </message>
    <message id="compose.warning.otherAddress ">
        <source>This conversation came to %1.</source>
        <translation>Konversationen kom till %1.</translation>
    </message>
    <message id="compose.warning.sendAnyway">
        <source>Send Anyway</source>
        <translation>Skicka ändå</translation>
    </message>
    <message id="compose.warning.useExpected ">
        <source>Use %1</source>
        <translation>Använd %1</translation>
    </message>
    <message id="compose.windowTitle">
        <source>New Message</source>
        <translation>Nytt meddelande</translation>
    </message>
    <message id="contacts.show">
        <source>Show Contact</source>
        <translation>Visa kontakt</translation>
    </message>
    <message id="contacts.accountChip ">
        <source>%1 · %2</source>
        <translation>%1 · %2</translation>
    </message>
    <message id="contacts.settings">
        <source>Address Book</source>
        <translation>Adressbok</translation>
    </message>
    <message id="contacts.settings.addressBook">
        <source>Suggest recipients from the address book</source>
        <translation>Föreslå mottagare från adressboken</translation>
    </message>
    <message id="contacts.settings.chooseFolder">
        <source>Choose Folder…</source>
        <translation>Välj mapp…</translation>
    </message>
    <message id="contacts.settings.denied">
        <source>None of the address book folders can be read. Choose a folder of vCard files to use your address book.</source>
        <translation>Ingen av adressbokens mappar kan läsas. Välj en mapp med vCard-filer för att använda din adressbok.</translation>
    </message>
    <message id="contacts.settings.folders ">
        <source>vCard folders: %1</source>
        <translation>vCard-mappar: %1</translation>
    </message>
    <message id="contacts.settings.info">
        <source>Corvane reads the vCard files in these folders, as vdirsyncer or khard keep them, to suggest recipients. Nothing is sent anywhere.</source>
        <translation>Corvane läser vCard-filerna i de här mapparna, så som vdirsyncer eller khard håller dem, för att föreslå mottagare. Inget skickas någonstans.</translation>
    </message>
    <message id="contacts.suggestions">
        <source>Suggestions</source>
        <translation>Förslag</translation>
    </message>
    <message id="contacts.summary ">
        <source>%1 messages · %2 attachments</source>
        <translation>%1 meddelanden · %2 bilagor</translation>
    </message>
    <message id="contacts.tab">
        <source>Show</source>
        <translation>Visa</translation>
    </message>
    <message id="contacts.tab.attachments">
        <source>Attachments</source>
        <translation>Bilagor</translation>
    </message>
    <message id="contacts.tab.mail">
        <source>Messages</source>
        <translation>Meddelanden</translation>
    </message>
    <message id="contacts.write">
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
    <message id="folders.delete">
        <source>Delete Folder…</source>
        <translation>Radera mapp…</translation>
    </message>
    <message id="folders.delete.confirm">
        <source>Delete</source>
        <translation>Radera</translation>
    </message>
    <message id="folders.delete.message " numerus="yes">
        <source>The folder and its %1 messages will be deleted on the server.</source>
        <translation>
            <numerusform>Mappen och dess %1 meddelande raderas på servern.</numerusform>
            <numerusform>Mappen och dess %1 meddelanden raderas på servern.</numerusform>
        </translation>
    </message>
    <message id="folders.delete.messageSub ">
        <source>The folder, its %2 subfolders and their %1 messages will be deleted on the server.</source>
        <translation>Mappen, dess %2 undermappar och deras %1 meddelanden raderas på servern.</translation>
    </message>
    <message id="folders.delete.title ">
        <source>Delete the folder “%1”?</source>
        <translation>Radera mappen ”%1”?</translation>
    </message>
    <message id="folders.deleteLabel">
        <source>Delete Label…</source>
        <translation>Radera etikett…</translation>
    </message>
    <message id="folders.deleteLabel.confirm">
        <source>Delete Label</source>
        <translation>Radera etikett</translation>
    </message>
    <message id="folders.deleteLabel.message">
        <source>The label will be removed; the messages stay in All Mail.</source>
        <translation>Etiketten tas bort; meddelandena finns kvar i Alla mejl.</translation>
    </message>
    <message id="folders.deleteLabel.messageSub " numerus="yes">
        <source>The label and its %1 sub-labels will be removed; the messages stay in All Mail.</source>
        <translation>
            <numerusform>Etiketten och dess %1 underetikett tas bort; meddelandena finns kvar i Alla mejl.</numerusform>
            <numerusform>Etiketten och dess %1 underetiketter tas bort; meddelandena finns kvar i Alla mejl.</numerusform>
        </translation>
    </message>
    <message id="folders.deleteLabel.title ">
        <source>Delete the label “%1”?</source>
        <translation>Radera etiketten ”%1”?</translation>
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
    <message id="folders.error.title">
        <source>The folder could not be changed</source>
        <translation>Mappen kunde inte ändras</translation>
    </message>
    <message id="folders.error.unavailable">
        <source>Folders cannot be managed for this account.</source>
        <translation>Mappar kan inte hanteras för det här kontot.</translation>
    </message>
    <message id="folders.favorite">
        <source>Add to Favourites</source>
        <translation>Lägg till i favoriter</translation>
    </message>
    <message id="folders.gmailLabels">
        <source>In Gmail, folders are labels.</source>
        <translation>I Gmail är mappar etiketter.</translation>
    </message>
    <message id="folders.moveTo">
        <source>Move To</source>
        <translation>Flytta till</translation>
    </message>
    <message id="folders.name">
        <source>Name</source>
        <translation>Namn</translation>
    </message>
    <message id="folders.new">
        <source>New Folder…</source>
        <translation>Ny mapp…</translation>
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
    <message id="folders.newSubfolder">
        <source>New Subfolder…</source>
        <translation>Ny undermapp…</translation>
    </message>
    <message id="folders.ok">
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message id="folders.rename">
        <source>Rename…</source>
        <translation>Byt namn…</translation>
    </message>
    <message id="folders.rename.save">
        <source>Rename</source>
        <translation>Byt namn</translation>
    </message>
    <message id="folders.rename.title ">
        <source>Rename “%1”</source>
        <translation>Byt namn på ”%1”</translation>
    </message>
    <message id="folders.topLevel">
        <source>Top Level</source>
        <translation>Översta nivån</translation>
    </message>
    <message id="folders.unfavorite">
        <source>Remove from Favourites</source>
        <translation>Ta bort från favoriter</translation>
    </message>
    <message id="followup.again">
        <source>Remind again</source>
        <translation>Påminn igen</translation>
    </message>
    <message id="followup.again.done ">
        <source>You will be reminded on %1.</source>
        <translation>Du påminns igen %1.</translation>
    </message>
    <message id="followup.banner.due ">
        <source>No reply since you sent this on %1.</source>
        <translation>Inget svar sedan du skickade detta %1.</translation>
    </message>
    <message id="followup.banner.waiting ">
        <source>You will be reminded on %1 if nobody replies.</source>
        <translation>Du påminns %1 om ingen svarar.</translation>
    </message>
    <message id="followup.days ">
        <source>%1 days</source>
        <translation>%1 dagar</translation>
    </message>
    <message id="followup.days.one">
        <source>1 day</source>
        <translation>1 dag</translation>
    </message>
    <message id="followup.done">
        <source>Done</source>
        <translation>Klar</translation>
    </message>
    <message id="followup.chosen ">
        <source>Follow up in %1 days</source>
        <translation>Följ upp om %1 dagar</translation>
    </message>
    <message id="followup.chosen.one">
        <source>Follow up in 1 day</source>
        <translation>Följ upp om 1 dag</translation>
    </message>
    <message id="followup.error.again">
        <source>The reminder could not be moved.</source>
        <translation>Påminnelsen kunde inte flyttas.</translation>
    </message>
    <message id="followup.help">
        <source>Bring this message back if nobody replies</source>
        <translation>Ta tillbaka meddelandet om ingen svarar</translation>
    </message>
    <message id="followup.menu">
        <source>Follow up</source>
        <translation>Följ upp</translation>
    </message>
    <message id="followup.menu.header">
        <source>Remind me if nobody replies in</source>
        <translation>Påminn mig om ingen svarar inom</translation>
    </message>
    <message id="followup.off">
        <source>No reminder</source>
        <translation>Ingen påminnelse</translation>
    </message>
    <message id="followup.remove">
        <source>Remove reminder</source>
        <translation>Ta bort påminnelse</translation>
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
    <message id="menu.about">
        <source>About Corvane</source>
        <translation>Om Corvane</translation>
    </message>
    <message id="menu.checkForUpdates">
        <source>Check for Updates…</source>
        <translation>Sök efter uppdateringar…</translation>
    </message>
    <message id="menu.drafts">
        <source>Drafts</source>
        <translation>Utkast</translation>
    </message>
    <message id="menu.drafts.empty">
        <source>No Open Drafts</source>
        <translation>Inga öppna utkast</translation>
    </message>
    <message id="menu.edit">
        <source>Edit</source>
        <translation>Redigera</translation>
    </message>
    <message id="menu.file">
        <source>File</source>
        <translation>Arkiv</translation>
    </message>
    <message id="menu.help">
        <source>Help</source>
        <translation>Hjälp</translation>
    </message>
    <message id="menu.mailbox">
        <source>Mailbox</source>
        <translation>Brevlåda</translation>
    </message>
    <message id="menu.message">
        <source>Message</source>
        <translation>Meddelande</translation>
    </message>
    <message id="menu.preferences">
        <source>Preferences…</source>
        <translation>Inställningar…</translation>
    </message>
    <message id="menu.quit">
        <source>Quit</source>
        <translation>Avsluta</translation>
    </message>
    <message id="multi.noAttachments">
        <source>No attachments in the selected messages</source>
        <translation>Inga bilagor i de markerade meddelandena</translation>
    </message>
    <message id="multi.selected " numerus="yes">
        <source>%1 messages selected</source>
        <translation>
            <numerusform>%1 meddelande markerat</numerusform>
            <numerusform>%1 meddelanden markerade</numerusform>
        </translation>
    </message>
    <message id="multi.unfetched " numerus="yes">
        <source>%1 messages are not downloaded yet; their attachments are fetched when you save.</source>
        <translation>
            <numerusform>%1 meddelande är inte hämtat än; dess bilagor hämtas när du sparar.</numerusform>
            <numerusform>%1 meddelanden är inte hämtade än; deras bilagor hämtas när du sparar.</numerusform>
        </translation>
    </message>
    <message id="palette.goTo">
        <source>Go to</source>
        <translation>Gå till</translation>
    </message>
    <message id="palette.movePrompt">
        <source>Move to…</source>
        <translation>Flytta till…</translation>
    </message>
    <message id="palette.noResults">
        <source>No results</source>
        <translation>Inga träffar</translation>
    </message>
    <message id="palette.open">
        <source>Command Palette</source>
        <translation>Kommandopalett</translation>
    </message>
    <message id="palette.prompt">
        <source>Type a command or a mailbox…</source>
        <translation>Skriv ett kommando eller en brevlåda…</translation>
    </message>
    <message id="palette.searchFor ">
        <source>Search for “%1”</source>
        <translation>Sök efter ”%1”</translation>
    </message>
    <message id="picker.cancel">
        <source>Cancel</source>
        <translation>Avbryt</translation>
    </message>
    <message id="picker.confirm">
        <source>Done</source>
        <translation>Klar</translation>
    </message>
    <message id="picker.date">
        <source>Date and time</source>
        <translation>Datum och tid</translation>
    </message>
    <message id="placeholder.badge">
        <source>Coming later</source>
        <translation>Kommer senare</translation>
    </message>
    <message id="print.attachments">
        <source>Attachments</source>
        <translation>Bilagor</translation>
    </message>
    <message id="print.exportPDF">
        <source>Save as PDF…</source>
        <translation>Spara som PDF…</translation>
    </message>
    <message id="print.exportThreadPDF " numerus="yes">
        <source>Save Conversation as PDF (%1 Messages)…</source>
        <translation>
            <numerusform>Spara konversationen som PDF (%1 meddelande)…</numerusform>
            <numerusform>Spara konversationen som PDF (%1 meddelanden)…</numerusform>
        </translation>
    </message>
    <message id="print.failed">
        <source>The message could not be printed.</source>
        <translation>Meddelandet kunde inte skrivas ut.</translation>
    </message>
    <message id="print.menu">
        <source>Print</source>
        <translation>Skriv ut</translation>
    </message>
    <message id="print.message">
        <source>Print Message…</source>
        <translation>Skriv ut meddelandet…</translation>
    </message>
    <message id="print.preparing">
        <source>Preparing to print…</source>
        <translation>Förbereder utskriften…</translation>
    </message>
    <message id="print.thread " numerus="yes">
        <source>Print Conversation (%1 Messages)…</source>
        <translation>
            <numerusform>Skriv ut konversationen (%1 meddelande)…</numerusform>
            <numerusform>Skriv ut konversationen (%1 meddelanden)…</numerusform>
        </translation>
    </message>
    <message id="reader.archive">
        <source>Archive</source>
        <translation>Arkivera</translation>
    </message>
    <message id="reader.attachment.failed">
        <source>The attachment could not be opened or saved.</source>
        <translation>Bilagan kunde inte öppnas eller sparas.</translation>
    </message>
    <message id="reader.attachment.quickLook">
        <source>Preview</source>
        <translation>Förhandsgranska</translation>
    </message>
    <message id="reader.attachment.risky">
        <source>This kind of file can run programs. Open it only if you trust the sender.</source>
        <translation>Den här sortens fil kan köra program. Öppna den bara om du litar på avsändaren.</translation>
    </message>
    <message id="reader.attachment.save">
        <source>Save…</source>
        <translation>Spara…</translation>
    </message>
    <message id="reader.body.accessibility">
        <source>Message body</source>
        <translation>Meddelandets innehåll</translation>
    </message>
    <message id="reader.bodyFailed">
        <source>The message could not be downloaded.</source>
        <translation>Meddelandet kunde inte hämtas.</translation>
    </message>
    <message id="reader.bodyNotDownloaded">
        <source>This message has not been downloaded yet.</source>
        <translation>Meddelandet har inte hämtats än.</translation>
    </message>
    <message id="reader.bodyPartial">
        <source>Part of this message could not be decoded, so it may be shown incomplete.</source>
        <translation>En del av meddelandet kunde inte avkodas, så det kan visas ofullständigt.</translation>
    </message>
    <message id="reader.cc">
        <source>Cc:</source>
        <translation>Kopia:</translation>
    </message>
    <message id="reader.date">
        <source>Date:</source>
        <translation>Datum:</translation>
    </message>
    <message id="reader.flag">
        <source>Flag</source>
        <translation>Flagga</translation>
    </message>
    <message id="reader.forward">
        <source>Forward</source>
        <translation>Vidarebefordra</translation>
    </message>
    <message id="reader.from">
        <source>From:</source>
        <translation>Från:</translation>
    </message>
    <message id="reader.links.alert.cancel">
        <source>Cancel</source>
        <translation>Avbryt</translation>
    </message>
    <message id="reader.links.alert.ip ">
        <source>The link leads to the bare address %1 instead of a name.</source>
        <translation>Länken leder till den nakna adressen %1 i stället för ett namn.</translation>
    </message>
    <message id="reader.links.alert.mismatch ">
        <source>The link text shows %1, but the link leads to %2.</source>
        <translation>Länktexten visar %1, men länken leder till %2.</translation>
    </message>
    <message id="reader.links.alert.open">
        <source>Open Link</source>
        <translation>Öppna länken</translation>
    </message>
    <message id="reader.links.alert.punycode ">
        <source>The link leads to %1, a name written with look-alike characters.</source>
        <translation>Länken leder till %1, ett namn skrivet med tecken som liknar andra.</translation>
    </message>
    <message id="reader.links.alert.title">
        <source>Open This Link?</source>
        <translation>Öppna länken?</translation>
    </message>
    <message id="reader.links.alert.userInfo">
        <source>This link puts a name in front of its real address to make it look like another site.</source>
        <translation>Länken har ett namn framför sin verkliga adress för att likna en annan webbplats.</translation>
    </message>
    <message id="reader.links.hint">
        <source>Corvane asks before opening them.</source>
        <translation>Corvane frågar innan de öppnas.</translation>
    </message>
    <message id="reader.links.warning ">
        <source>%1 links in this message look deceptive</source>
        <translation>%1 länkar i meddelandet ser vilseledande ut</translation>
    </message>
    <message id="reader.links.warningOne">
        <source>1 link in this message looks deceptive</source>
        <translation>1 länk i meddelandet ser vilseledande ut</translation>
    </message>
    <message id="reader.loadingBody">
        <source>Downloading the message…</source>
        <translation>Hämtar meddelandet…</translation>
    </message>
    <message id="reader.move">
        <source>Move To</source>
        <translation>Flytta till</translation>
    </message>
    <message id="reader.noPlainText">
        <source>This message has no plain-text version.</source>
        <translation>Meddelandet har ingen version i ren text.</translation>
    </message>
    <message id="reader.noSelection.title">
        <source>No Message Selected</source>
        <translation>Inget meddelande valt</translation>
    </message>
    <message id="reader.noSubject">
        <source>(No Subject)</source>
        <translation>(Inget ämne)</translation>
    </message>
    <message id="reader.plainFallback">
        <source>This message's formatting could not be shown safely, so its plain text is shown.</source>
        <translation>Meddelandets formatering kunde inte visas säkert, så dess rena text visas.</translation>
    </message>
    <message id="reader.privacy.allowedDomain ">
        <source>Remote content is allowed for everyone at %1</source>
        <translation>Fjärrinnehåll är tillåtet för alla på %1</translation>
    </message>
    <message id="reader.privacy.allowedMessage">
        <source>Remote content is shown for this message</source>
        <translation>Fjärrinnehåll visas för det här meddelandet</translation>
    </message>
    <message id="reader.privacy.allowedSender">
        <source>Remote content is allowed for this sender</source>
        <translation>Fjärrinnehåll är tillåtet för den här avsändaren</translation>
    </message>
    <message id="reader.privacy.always">
        <source>Always…</source>
        <translation>Alltid…</translation>
    </message>
    <message id="reader.privacy.alwaysDomain ">
        <source>Always from everyone at %1</source>
        <translation>Alltid från alla på %1</translation>
    </message>
    <message id="reader.privacy.alwaysSender ">
        <source>Always from %1</source>
        <translation>Alltid från %1</translation>
    </message>
    <message id="reader.privacy.remoteBlocked ">
        <source>%1 remote resources blocked</source>
        <translation>%1 fjärresurser blockerade</translation>
    </message>
    <message id="reader.privacy.remoteBlockedOne">
        <source>1 remote resource blocked</source>
        <translation>1 fjärresurs blockerad</translation>
    </message>
    <message id="reader.privacy.showImages">
        <source>Load remote content</source>
        <translation>Läs in fjärrinnehåll</translation>
    </message>
    <message id="reader.privacy.stopSender">
        <source>Stop allowing</source>
        <translation>Sluta tillåta</translation>
    </message>
    <message id="reader.privacy.trackerOne">
        <source>1 tracker blocked</source>
        <translation>1 spårare blockerad</translation>
    </message>
    <message id="reader.privacy.trackers ">
        <source>%1 trackers blocked</source>
        <translation>%1 spårare blockerade</translation>
    </message>
    <message id="reader.reply">
        <source>Reply</source>
        <translation>Svara</translation>
    </message>
    <message id="reader.replyAll">
        <source>Reply All</source>
        <translation>Svara alla</translation>
    </message>
    <message id="reader.retry">
        <source>Try Again</source>
        <translation>Försök igen</translation>
    </message>
    <message id="reader.showPlain">
        <source>Show Plain Text</source>
        <translation>Visa som ren text</translation>
    </message>
    <message id="reader.snoozedUntil ">
        <source>Snoozed until %1</source>
        <translation>Snoozat till %1</translation>
    </message>
    <message id="reader.to">
        <source>To:</source>
        <translation>Till:</translation>
    </message>
    <message id="reader.trash">
        <source>Move to Trash</source>
        <translation>Flytta till papperskorgen</translation>
    </message>
    <message id="reader.unflag">
        <source>Unflag</source>
        <translation>Ta bort flagga</translation>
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
    <message id="rules.account">
        <source>Account</source>
        <translation>Konto</translation>
    </message>
    <message id="rules.action">
        <source>Action</source>
        <translation>Åtgärd</translation>
    </message>
    <message id="rules.action.archive">
        <source>Archive</source>
        <translation>Arkivera</translation>
    </message>
    <message id="rules.action.flag">
        <source>Flag</source>
        <translation>Flagga</translation>
    </message>
    <message id="rules.action.label">
        <source>Label with</source>
        <translation>Etikettera med</translation>
    </message>
    <message id="rules.action.labelWith ">
        <source>Label with %1</source>
        <translation>Etikettera med %1</translation>
    </message>
    <message id="rules.action.markRead">
        <source>Mark as read</source>
        <translation>Markera som läst</translation>
    </message>
    <message id="rules.action.move">
        <source>Move to</source>
        <translation>Flytta till</translation>
    </message>
    <message id="rules.action.moveTo ">
        <source>Move to %1</source>
        <translation>Flytta till %1</translation>
    </message>
    <message id="rules.actions">
        <source>Then</source>
        <translation>Gör sedan</translation>
    </message>
    <message id="rules.actions.footer">
        <source>Actions run in this order. A message is moved or archived only once, after the other actions.</source>
        <translation>Åtgärderna körs i den här ordningen. Ett meddelande flyttas eller arkiveras bara en gång, efter de andra åtgärderna.</translation>
    </message>
    <message id="rules.add">
        <source>Add Rule</source>
        <translation>Lägg till regel</translation>
    </message>
    <message id="rules.addAction">
        <source>Add Action</source>
        <translation>Lägg till åtgärd</translation>
    </message>
    <message id="rules.addCondition">
        <source>Add Condition</source>
        <translation>Lägg till villkor</translation>
    </message>
    <message id="rules.allAccounts">
        <source>All accounts</source>
        <translation>Alla konton</translation>
    </message>
    <message id="rules.and">
        <source> and </source>
        <translation> och </translation>
    </message>
    <message id="rules.chooseAccountFirst">
        <source>Choose an account first</source>
        <translation>Välj ett konto först</translation>
    </message>
    <message id="rules.conditions">
        <source>When</source>
        <translation>När</translation>
    </message>
    <message id="rules.delete">
        <source>Delete</source>
        <translation>Radera</translation>
    </message>
    <message id="rules.edit">
        <source>Edit…</source>
        <translation>Redigera…</translation>
    </message>
    <message id="rules.empty">
        <source>No rules yet. Rules sort, flag and file new mail in your inbox.</source>
        <translation>Inga regler än. Regler sorterar, flaggar och arkiverar ny post i inkorgen.</translation>
    </message>
    <message id="rules.enabled">
        <source>Enabled</source>
        <translation>Aktiv</translation>
    </message>
    <message id="rules.error.deletingTarget">
        <source>Rules cannot move mail to Trash or Junk.</source>
        <translation>Regler kan inte flytta post till papperskorgen eller skräpposten.</translation>
    </message>
    <message id="rules.error.emptyName">
        <source>Give the rule a name.</source>
        <translation>Ge regeln ett namn.</translation>
    </message>
    <message id="rules.error.emptyValue">
        <source>Every condition needs a value.</source>
        <translation>Varje villkor behöver ett värde.</translation>
    </message>
    <message id="rules.error.invalidTarget">
        <source>Choose a folder or label of the rule’s account.</source>
        <translation>Välj en mapp eller etikett i regelns konto.</translation>
    </message>
    <message id="rules.error.needsAccount">
        <source>Choose an account to move or label its mail.</source>
        <translation>Välj ett konto för att flytta eller etikettera dess post.</translation>
    </message>
    <message id="rules.error.noActions">
        <source>Add at least one action.</source>
        <translation>Lägg till minst en åtgärd.</translation>
    </message>
    <message id="rules.error.noConditions">
        <source>Add at least one condition.</source>
        <translation>Lägg till minst ett villkor.</translation>
    </message>
    <message id="rules.error.run">
        <source>The rules could not be run.</source>
        <translation>Reglerna kunde inte köras.</translation>
    </message>
    <message id="rules.error.save">
        <source>The rule could not be saved. Try again.</source>
        <translation>Regeln kunde inte sparas. Försök igen.</translation>
    </message>
    <message id="rules.field">
        <source>Field</source>
        <translation>Fält</translation>
    </message>
    <message id="rules.field.from">
        <source>From</source>
        <translation>Från</translation>
    </message>
    <message id="rules.field.hasAttachment">
        <source>Has attachment</source>
        <translation>Har bilaga</translation>
    </message>
    <message id="rules.field.subject">
        <source>Subject</source>
        <translation>Ämne</translation>
    </message>
    <message id="rules.field.to">
        <source>To or Cc</source>
        <translation>Till eller Kopia</translation>
    </message>
    <message id="rules.footer">
        <source>Rules run on new mail in the inbox after each sync, from top to bottom. Drag a rule to change the order.</source>
        <translation>Reglerna körs på ny post i inkorgen efter varje synkronisering, uppifrån och ned. Dra en regel för att ändra ordningen.</translation>
    </message>
    <message id="rules.match">
        <source>Match</source>
        <translation>Matcha</translation>
    </message>
    <message id="rules.match.all">
        <source>All conditions</source>
        <translation>Alla villkor</translation>
    </message>
    <message id="rules.match.any">
        <source>Any condition</source>
        <translation>Något villkor</translation>
    </message>
    <message id="rules.more">
        <source>More</source>
        <translation>Mer</translation>
    </message>
    <message id="rules.name">
        <source>Name</source>
        <translation>Namn</translation>
    </message>
    <message id="rules.name.prompt">
        <source>Newsletters</source>
        <translation>Nyhetsbrev</translation>
    </message>
    <message id="rules.noFolders">
        <source>The account has no folders to move to</source>
        <translation>Kontot har inga mappar att flytta till</translation>
    </message>
    <message id="rules.noLabels">
        <source>The account has no labels</source>
        <translation>Kontot har inga etiketter</translation>
    </message>
    <message id="rules.op.contains">
        <source>contains</source>
        <translation>innehåller</translation>
    </message>
    <message id="rules.op.doesNotContain">
        <source>does not contain</source>
        <translation>innehåller inte</translation>
    </message>
    <message id="rules.op.endsWith">
        <source>ends with</source>
        <translation>slutar på</translation>
    </message>
    <message id="rules.op.isEqual">
        <source>is</source>
        <translation>är</translation>
    </message>
    <message id="rules.operator">
        <source>Operator</source>
        <translation>Jämförelse</translation>
    </message>
    <message id="rules.or">
        <source> or </source>
        <translation> eller </translation>
    </message>
    <message id="rules.ran " numerus="yes">
        <source>Rules matched %1 messages.</source>
        <translation>
            <numerusform>Reglerna träffade %1 meddelande.</numerusform>
            <numerusform>Reglerna träffade %1 meddelanden.</numerusform>
        </translation>
    </message>
    <message id="rules.removeAction">
        <source>Remove Action</source>
        <translation>Ta bort åtgärd</translation>
    </message>
    <message id="rules.removeCondition">
        <source>Remove Condition</source>
        <translation>Ta bort villkor</translation>
    </message>
    <message id="rules.runAll">
        <source>Run All Rules Now</source>
        <translation>Kör alla regler nu</translation>
    </message>
    <message id="rules.runAll.help">
        <source>Runs every enabled rule over the mail already in your inboxes.</source>
        <translation>Kör alla aktiva regler på posten som redan ligger i inkorgarna.</translation>
    </message>
    <message id="rules.runNow">
        <source>Run Now</source>
        <translation>Kör nu</translation>
    </message>
    <message id="rules.save">
        <source>Save</source>
        <translation>Spara</translation>
    </message>
    <message id="rules.settings">
        <source>Rules</source>
        <translation>Regler</translation>
    </message>
    <message id="rules.target.choose">
        <source>Choose…</source>
        <translation>Välj…</translation>
    </message>
    <message id="scheduled.cancel">
        <source>Cancel Send</source>
        <translation>Avbryt sändning</translation>
    </message>
    <message id="scheduled.banner ">
        <source>Scheduled for %1</source>
        <translation>Schemalagt till %1</translation>
    </message>
    <message id="rules.stop">
        <source>Stop processing more rules</source>
        <translation>Pröva inga fler regler</translation>
    </message>
    <message id="rules.summary ">
        <source>%1: if %2, then %3</source>
        <translation>%1: om %2, så %3</translation>
    </message>
    <message id="rules.target">
        <source>Target</source>
        <translation>Mål</translation>
    </message>
    <message id="rules.value">
        <source>Value</source>
        <translation>Värde</translation>
    </message>
    <message id="rules.value.prompt">
        <source>Text</source>
        <translation>Text</translation>
    </message>
    <message id="scheduled.cancelledToDrafts">
        <source>The scheduled message was cancelled and is back in Drafts.</source>
        <translation>Det schemalagda meddelandet avbröts och ligger i Utkast igen.</translation>
    </message>
    <message id="scheduled.confirm">
        <source>Schedule</source>
        <translation>Schemalägg</translation>
    </message>
    <message id="scheduled.custom">
        <source>Pick a Date and Time…</source>
        <translation>Välj datum och tid …</translation>
    </message>
    <message id="scheduled.empty">
        <source>No Scheduled Messages</source>
        <translation>Inga schemalagda meddelanden</translation>
    </message>
    <message id="scheduled.empty.detail">
        <source>Messages you send later wait here until their time.</source>
        <translation>Meddelanden som du skickar senare väntar här tills det är dags.</translation>
    </message>
    <message id="scheduled.error.alreadySent">
        <source>The message has already been sent.</source>
        <translation>Meddelandet har redan skickats.</translation>
    </message>
    <message id="scheduled.error.cancel">
        <source>The scheduled message could not be cancelled. Try again.</source>
        <translation>Det schemalagda meddelandet kunde inte avbrytas. Försök igen.</translation>
    </message>
    <message id="scheduled.error.tooLate">
        <source>Too late: the message is already being sent.</source>
        <translation>För sent: meddelandet håller redan på att skickas.</translation>
    </message>
    <message id="scheduled.failed">
        <source>Sending failed</source>
        <translation>Sändningen misslyckades</translation>
    </message>
    <message id="scheduled.menu">
        <source>Send Later</source>
        <translation>Skicka senare</translation>
    </message>
    <message id="scheduled.mode.local">
        <source>Sent by Corvane from this computer: it must be running then</source>
        <translation>Skickas av Corvane från den här datorn: programmet måste vara igång då</translation>
    </message>
    <message id="scheduled.mode.local.long">
        <source>Corvane sends this message from this computer. It must be running and online at the chosen time.</source>
        <translation>Corvane skickar meddelandet från den här datorn. Programmet måste vara igång och online vid den valda tiden.</translation>
    </message>
    <message id="scheduled.mode.provider">
        <source>Held and sent by your mail server</source>
        <translation>Hålls och skickas av din e-postserver</translation>
    </message>
    <message id="scheduled.mode.provider.long">
        <source>Your mail server holds this message and sends it at the chosen time, even when Corvane is closed.</source>
        <translation>Din e-postserver håller meddelandet och skickar det vid den valda tiden, även när Corvane är stängt.</translation>
    </message>
    <message id="scheduled.monday">
        <source>Monday morning</source>
        <translation>Måndag morgon</translation>
    </message>
    <message id="scheduled.pickTitle">
        <source>Send Later</source>
        <translation>Skicka senare</translation>
    </message>
    <message id="scheduled.reschedule">
        <source>Reschedule</source>
        <translation>Ändra tid</translation>
    </message>
    <message id="scheduled.sendNow">
        <source>Send Now</source>
        <translation>Skicka nu</translation>
    </message>
    <message id="scheduled.tomorrowAfternoon">
        <source>Tomorrow afternoon</source>
        <translation>I morgon eftermiddag</translation>
    </message>
    <message id="scheduled.tomorrowMorning">
        <source>Tomorrow morning</source>
        <translation>I morgon bitti</translation>
    </message>
    <message id="screener.account.footer">
        <source>Turning the screener off shows held mail in the inbox again.</source>
        <translation>När screenern stängs av syns kvarhållen e-post i inkorgen igen.</translation>
    </message>
    <message id="screener.approve">
        <source>Allow</source>
        <translation>Tillåt</translation>
    </message>
    <message id="screener.approved ">
        <source>Mail from %1 now reaches your inbox.</source>
        <translation>Post från %1 når nu din inkorg.</translation>
    </message>
    <message id="screener.banner.detail ">
        <source>%1 has not written to you before.</source>
        <translation>%1 har inte skrivit till dig tidigare.</translation>
    </message>
    <message id="screener.banner.title">
        <source>New sender: do you want mail from them?</source>
        <translation>Ny avsändare: vill du ha e-post härifrån?</translation>
    </message>
    <message id="screener.block">
        <source>Block</source>
        <translation>Blockera</translation>
    </message>
    <message id="screener.block.confirm">
        <source>Block</source>
        <translation>Blockera</translation>
    </message>
    <message id="screener.blocked ">
        <source>Mail from %1 now goes to %2.</source>
        <translation>Post från %1 hamnar nu i %2.</translation>
    </message>
    <message id="screener.blockedSince ">
        <source>Blocked since %1</source>
        <translation>Blockerad sedan %1</translation>
    </message>
    <message id="screener.enabled">
        <source>Screen first-time senders</source>
        <translation>Granska nya avsändare</translation>
    </message>
    <message id="screener.error.decide">
        <source>The sender could not be updated.</source>
        <translation>Avsändaren kunde inte uppdateras.</translation>
    </message>
    <message id="screener.error.folder">
        <source>Screened-out mail cannot go to this folder.</source>
        <translation>Bortsorterad post kan inte hamna i den här mappen.</translation>
    </message>
    <message id="screener.folder">
        <source>Screener folder</source>
        <translation>Screenermapp</translation>
    </message>
    <message id="screener.folder.detail ">
        <source>Mail from %1 and later mail from blocked senders of this account will be moved to this folder.</source>
        <translation>E-post från %1 och senare e-post från blockerade avsändare i det här kontot flyttas till den här mappen.</translation>
    </message>
    <message id="screener.folder.note">
        <source>You can change the folder later in the screener settings.</source>
        <translation>Du kan byta mapp senare i screenerns inställningar.</translation>
    </message>
    <message id="screener.folder.title">
        <source>Where should blocked mail go?</source>
        <translation>Vart ska blockerad e-post?</translation>
    </message>
    <message id="screener.forget">
        <source>Forget</source>
        <translation>Glöm</translation>
    </message>
    <message id="screener.forget.help">
        <source>Forget this decision; the sender's mail stays where it is.</source>
        <translation>Glöm beslutet; avsändarens e-post ligger kvar där den är.</translation>
    </message>
    <message id="screener.settings">
        <source>Screener</source>
        <translation>Granskning</translation>
    </message>
    <message id="screener.settings.intro">
        <source>The screener holds mail from people who have not written to you before until you allow or block them. Blocked senders' mail goes to the folder you choose.</source>
        <translation>Screenern håller kvar e-post från personer som inte skrivit till dig tidigare tills du tillåter eller blockerar dem. Blockerade avsändares e-post hamnar i mappen du väljer.</translation>
    </message>
    <message id="screener.settings.noAccounts">
        <source>Add an account to use the screener.</source>
        <translation>Lägg till ett konto för att använda screenern.</translation>
    </message>
    <message id="search.noResults.description">
        <source>Check the spelling or try other words.</source>
        <translation>Kontrollera stavningen eller prova andra ord.</translation>
    </message>
    <message id="search.noResults.title">
        <source>No Results</source>
        <translation>Inga träffar</translation>
    </message>
    <message id="search.prompt">
        <source>Search mail</source>
        <translation>Sök i e-post</translation>
    </message>
    <message id="search.title">
        <source>Search Results</source>
        <translation>Sökresultat</translation>
    </message>
    <message id="selfTest.keychain.locked">
        <source>The desktop's keyring is locked: unlock it (it asks for your login password) and try again.</source>
        <translation>Skrivbordets nyckelring är låst: lås upp den (den frågar efter ditt inloggningslösenord) och försök igen.</translation>
    </message>
    <message id="selfTest.keychain.noSecretService">
        <source>No keyring answers: Corvane keeps passwords in the desktop's keyring (the Secret Service), and none is running. Start GNOME Keyring or KWallet, for instance by logging in to a desktop session, and try again.</source>
        <translation>Ingen nyckelring svarar: Corvane sparar lösenord i skrivbordets nyckelring (Secret Service), och ingen körs. Starta GNOME Keyring eller KWallet, till exempel genom att logga in i en skrivbordssession, och försök igen.</translation>
    </message>
    <message id="settings.accounts">
        <source>Accounts</source>
        <translation>Konton</translation>
    </message>
    <message id="settings.accounts.cancel">
        <source>Cancel</source>
        <translation>Avbryt</translation>
    </message>
    <message id="settings.accounts.editServer">
        <source>Edit Servers…</source>
        <translation>Ändra servrar…</translation>
    </message>
    <message id="settings.accounts.empty">
        <source>No accounts yet.</source>
        <translation>Inga konton ännu.</translation>
    </message>
    <message id="settings.accounts.remove">
        <source>Remove</source>
        <translation>Ta bort</translation>
    </message>
    <message id="settings.accounts.removeConfirm.button">
        <source>Remove Account</source>
        <translation>Ta bort kontot</translation>
    </message>
    <message id="settings.accounts.removeConfirm.message">
        <source>Its mail is deleted from this computer and its password or sign-in is forgotten. The mail on the server stays.</source>
        <translation>Dess e-post raderas från den här datorn och dess lösenord eller inloggning glöms. E-posten på servern finns kvar.</translation>
    </message>
    <message id="settings.accounts.removeConfirm.title ">
        <source>Remove the account %1?</source>
        <translation>Ta bort kontot %1?</translation>
    </message>
    <message id="settings.accounts.removeFailed.message">
        <source>The account could not be deleted from the database. It is still set up and its password is kept. Try again later.</source>
        <translation>Kontot kunde inte raderas ur databasen. Det finns kvar och dess lösenord sparas. Försök igen senare.</translation>
    </message>
    <message id="settings.accounts.removeFailed.title ">
        <source>The account %1 could not be removed</source>
        <translation>Kontot %1 kunde inte tas bort</translation>
    </message>
    <message id="settings.accounts.status.adminConsent">
        <source>Waiting for an administrator&apos;s consent.</source>
        <translation>Väntar på en administratörs godkännande.</translation>
    </message>
    <message id="settings.accounts.status.ok">
        <source>Connected</source>
        <translation>Ansluten</translation>
    </message>
    <message id="settings.accounts.status.password">
        <source>The server refused the password.</source>
        <translation>Servern godtog inte lösenordet.</translation>
    </message>
    <message id="settings.accounts.status.reauth">
        <source>Sign in again to keep this account syncing.</source>
        <translation>Logga in igen för att kontot ska fortsätta synkroniseras.</translation>
    </message>
    <message id="settings.ai">
        <source>AI</source>
        <translation>AI</translation>
    </message>
    <message id="settings.compose">
        <source>Compose</source>
        <translation>Skriva</translation>
    </message>
    <message id="settings.compose.account">
        <source>Account</source>
        <translation>Konto</translation>
    </message>
    <message id="settings.compose.noAccounts">
        <source>Add an account to give it a signature.</source>
        <translation>Lägg till ett konto för att ge det en signatur.</translation>
    </message>
    <message id="settings.compose.saveFailed">
        <source>The signature could not be saved.</source>
        <translation>Signaturen kunde inte sparas.</translation>
    </message>
    <message id="settings.compose.saveSignature">
        <source>Save Signature</source>
        <translation>Spara signatur</translation>
    </message>
    <message id="settings.compose.saved">
        <source>Saved</source>
        <translation>Sparat</translation>
    </message>
    <message id="settings.compose.signature">
        <source>Signature</source>
        <translation>Signatur</translation>
    </message>
    <message id="settings.compose.signatures">
        <source>Signatures</source>
        <translation>Signaturer</translation>
    </message>
    <message id="settings.compose.undo">
        <source>Undo send</source>
        <translation>Ångra skicka</translation>
    </message>
    <message id="settings.compose.undoInfo">
        <source>A sent message waits this long before it leaves, so you can take it back.</source>
        <translation>Ett skickat meddelande väntar så här länge innan det går iväg, så att du kan ångra det.</translation>
    </message>
    <message id="settings.compose.undoSeconds " numerus="yes">
        <source>Delay: %1 seconds</source>
        <translation>
            <numerusform>Fördröjning: %1 sekund</numerusform>
            <numerusform>Fördröjning: %1 sekunder</numerusform>
        </translation>
    </message>
    <message id="settings.general">
        <source>General</source>
        <translation>Allmänt</translation>
    </message>
    <message id="settings.general.dataLocation">
        <source>Data folder</source>
        <translation>Datamapp</translation>
    </message>
    <message id="settings.general.language">
        <source>Language</source>
        <translation>Språk</translation>
    </message>
    <message id="settings.general.languageInfo">
        <source>Corvane is shown in the language of your desktop session (English or Swedish). Change the language in your desktop's settings and start Corvane again.</source>
        <translation>Corvane visas på språket i din skrivbordssession (engelska eller svenska). Byt språk i skrivbordets inställningar och starta om Corvane.</translation>
    </message>
    <message id="settings.general.showInFinder">
        <source>Show in File Manager</source>
        <translation>Visa i filhanteraren</translation>
    </message>
    <message id="settings.general.version ">
        <source>%1 (build %2)</source>
        <translation>%1 (bygge %2)</translation>
    </message>
    <message id="settings.general.versionLabel">
        <source>Version</source>
        <translation>Version</translation>
    </message>
    <message id="settings.mail">
        <source>Mail</source>
        <translation>E-post</translation>
    </message>
    <message id="settings.mail.accountOnRows">
        <source>Show account on rows</source>
        <translation>Visa konto på raderna</translation>
    </message>
    <message id="settings.mail.accountOnRows.always">
        <source>Always</source>
        <translation>Alltid</translation>
    </message>
    <message id="settings.mail.accountOnRows.combined">
        <source>In combined lists only</source>
        <translation>Bara i samlade listor</translation>
    </message>
    <message id="settings.mail.afterMove">
        <source>After archiving or deleting</source>
        <translation>Efter arkivering eller borttagning</translation>
    </message>
    <message id="settings.mail.afterMove.next">
        <source>Select the next message</source>
        <translation>Välj nästa meddelande</translation>
    </message>
    <message id="settings.mail.afterMove.none">
        <source>Select nothing</source>
        <translation>Välj ingenting</translation>
    </message>
    <message id="settings.mail.afterMove.previous">
        <source>Select the previous message</source>
        <translation>Välj föregående meddelande</translation>
    </message>
    <message id="settings.mail.confirmEmptyDelete">
        <source>Ask before deleting an empty folder</source>
        <translation>Fråga innan en tom mapp tas bort</translation>
    </message>
    <message id="settings.mail.folders">
        <source>Folders</source>
        <translation>Mappar</translation>
    </message>
    <message id="settings.mail.foldersInfo">
        <source>A folder with messages or subfolders is always confirmed before it is deleted.</source>
        <translation>En mapp med meddelanden eller undermappar bekräftas alltid innan den tas bort.</translation>
    </message>
    <message id="settings.mail.inboxes">
        <source>Message list</source>
        <translation>Meddelandelistan</translation>
    </message>
    <message id="settings.mail.markRead">
        <source>Mark as read</source>
        <translation>Markera som läst</translation>
    </message>
    <message id="settings.mail.markRead.delay">
        <source>After 2 seconds</source>
        <translation>Efter 2 sekunder</translation>
    </message>
    <message id="settings.mail.markRead.manual">
        <source>Never (manually)</source>
        <translation>Aldrig (manuellt)</translation>
    </message>
    <message id="settings.mail.markRead.open">
        <source>When opened</source>
        <translation>När det öppnas</translation>
    </message>
    <message id="settings.mail.operators">
        <source>Filters: from: to: subject: has:attachment before:2024-01-31 after:2024-01-01. Swedish works too: från: till: ämne: har: före: efter:</source>
        <translation>Filter: från: till: ämne: har:bilaga före:2024-01-31 efter:2024-01-01. Engelska fungerar också: from: to: subject: has: before: after:</translation>
    </message>
    <message id="settings.mail.search">
        <source>Search</source>
        <translation>Sökning</translation>
    </message>
    <message id="settings.mail.searchScope">
        <source>Search in</source>
        <translation>Sök i</translation>
    </message>
    <message id="settings.mail.searchScope.all">
        <source>All mail</source>
        <translation>All e-post</translation>
    </message>
    <message id="settings.mail.searchScope.mailbox">
        <source>The selected mailbox</source>
        <translation>Den valda brevlådan</translation>
    </message>
    <message id="settings.placeholder">
        <source>This part of Corvane is not available yet.</source>
        <translation>Den här delen av Corvane finns inte ännu.</translation>
    </message>
    <message id="settings.privacy">
        <source>Privacy</source>
        <translation>Integritet</translation>
    </message>
    <message id="settings.windowTitle">
        <source>Settings</source>
        <translation>Inställningar</translation>
    </message>
    <message id="shortcuts.column.action">
        <source>Command</source>
        <translation>Kommando</translation>
    </message>
    <message id="shortcuts.column.gmail">
        <source>Single key</source>
        <translation>Enstaka tangent</translation>
    </message>
    <message id="shortcuts.goArchive">
        <source>Go to Archive</source>
        <translation>Gå till Arkiv</translation>
    </message>
    <message id="shortcuts.goDrafts">
        <source>Go to Drafts</source>
        <translation>Gå till Utkast</translation>
    </message>
    <message id="shortcuts.goInbox">
        <source>Go to Inbox</source>
        <translation>Gå till Inkorgen</translation>
    </message>
    <message id="shortcuts.goSent">
        <source>Go to Sent</source>
        <translation>Gå till Skickat</translation>
    </message>
    <message id="shortcuts.goTrash">
        <source>Go to Trash</source>
        <translation>Gå till Papperskorgen</translation>
    </message>
    <message id="shortcuts.list">
        <source>Shortcuts</source>
        <translation>Kortkommandon</translation>
    </message>
    <message id="shortcuts.moveTo">
        <source>Move To…</source>
        <translation>Flytta till…</translation>
    </message>
    <message id="shortcuts.next">
        <source>Next Message</source>
        <translation>Nästa meddelande</translation>
    </message>
    <message id="shortcuts.previous">
        <source>Previous Message</source>
        <translation>Föregående meddelande</translation>
    </message>
    <message id="shortcuts.search">
        <source>Search</source>
        <translation>Sök</translation>
    </message>
    <message id="shortcuts.settings">
        <source>Shortcuts</source>
        <translation>Kortkommandon</translation>
    </message>
    <message id="shortcuts.style">
        <source>Style</source>
        <translation>Stil</translation>
    </message>
    <message id="shortcuts.style.corvane">
        <source>Corvane</source>
        <translation>Corvane</translation>
    </message>
    <message id="shortcuts.style.corvaneInfo">
        <source>Commands use Ctrl with a key, as in most desktop programs.</source>
        <translation>Kommandon använder Ctrl med en tangent, som i de flesta skrivbordsprogram.</translation>
    </message>
    <message id="shortcuts.style.gmail">
        <source>Gmail (single keys)</source>
        <translation>Gmail (enstaka tangenter)</translation>
    </message>
    <message id="shortcuts.style.gmailInfo">
        <source>Single keys work as in Gmail while no text field has the focus, beside the Ctrl shortcuts.</source>
        <translation>Enstaka tangenter fungerar som i Gmail när inget textfält har fokus, utöver Ctrl-kommandona.</translation>
    </message>
    <message id="shortcuts.toggleFlag">
        <source>Flag</source>
        <translation>Flagga</translation>
    </message>
    <message id="shortcuts.toggleRead">
        <source>Toggle Read</source>
        <translation>Växla läst</translation>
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
    <message id="sidebar.addGmail">
        <source>Sign In with Google…</source>
        <translation>Logga in med Google…</translation>
    </message>
    <message id="sidebar.addGmailPassword">
        <source>Gmail with an App Password…</source>
        <translation>Gmail med applösenord…</translation>
    </message>
    <message id="sidebar.addICloud">
        <source>iCloud Mail…</source>
        <translation>iCloud Mail…</translation>
    </message>
    <message id="sidebar.addMicrosoft">
        <source>Sign In with Microsoft…</source>
        <translation>Logga in med Microsoft…</translation>
    </message>
    <message id="sidebar.addOther">
        <source>Other IMAP Account…</source>
        <translation>Annat IMAP-konto…</translation>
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
    <message id="sidebar.queue.discard">
        <source>Discard Failed Sends</source>
        <translation>Släng misslyckade meddelanden</translation>
    </message>
    <message id="sidebar.queue.failedSends " numerus="yes">
        <source>%1 not sent</source>
        <translation>
            <numerusform>%1 inte skickat</numerusform>
            <numerusform>%1 inte skickade</numerusform>
        </translation>
    </message>
    <message id="sidebar.queue.retry">
        <source>Try Again</source>
        <translation>Försök igen</translation>
    </message>
    <message id="sidebar.queue.waiting " numerus="yes">
        <source>%1 changes waiting</source>
        <translation>
            <numerusform>%1 ändring väntar</numerusform>
            <numerusform>%1 ändringar väntar</numerusform>
        </translation>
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
    <message id="snooze.cancel">
        <source>Cancel snooze</source>
        <translation>Avbryt snooze</translation>
    </message>
    <message id="snooze.confirm">
        <source>Snooze</source>
        <translation>Slumra</translation>
    </message>
    <message id="snooze.custom">
        <source>Pick a date and time…</source>
        <translation>Välj datum och tid…</translation>
    </message>
    <message id="snooze.done ">
        <source>Snoozed until %1.</source>
        <translation>Slumrar till %1.</translation>
    </message>
    <message id="snooze.error.failed">
        <source>The messages could not be snoozed.</source>
        <translation>Meddelandena kunde inte slumras.</translation>
    </message>
    <message id="snooze.error.past">
        <source>Choose a time in the future.</source>
        <translation>Välj en tidpunkt framåt i tiden.</translation>
    </message>
    <message id="snooze.laterToday">
        <source>Later today</source>
        <translation>Senare idag</translation>
    </message>
    <message id="snooze.localNote">
        <source>Snoozing is kept on this computer only; other devices still show the message.</source>
        <translation>Slummer sparas bara på den här datorn; andra enheter visar fortfarande meddelandet.</translation>
    </message>
    <message id="snooze.menu">
        <source>Snooze</source>
        <translation>Snooza</translation>
    </message>
    <message id="snooze.menuEllipsis">
        <source>Snooze…</source>
        <translation>Snooza…</translation>
    </message>
    <message id="snooze.nextWeek">
        <source>Next week</source>
        <translation>Nästa vecka</translation>
    </message>
    <message id="snooze.pickTitle">
        <source>Snooze until</source>
        <translation>Slumra till</translation>
    </message>
    <message id="snooze.thisEvening">
        <source>This evening</source>
        <translation>I kväll</translation>
    </message>
    <message id="snooze.tomorrow">
        <source>Tomorrow</source>
        <translation>I morgon</translation>
    </message>
    <message id="snooze.weekend">
        <source>This weekend</source>
        <translation>I helgen</translation>
    </message>
    <message id="state.loading">
        <source>Loading…</source>
        <translation>Läser in…</translation>
    </message>
    <message id="templates.body">
        <source>Text</source>
        <translation>Text</translation>
    </message>
    <message id="templates.delete">
        <source>Delete Template</source>
        <translation>Ta bort mall</translation>
    </message>
    <message id="templates.deleteFailed">
        <source>The template could not be deleted.</source>
        <translation>Mallen kunde inte tas bort.</translation>
    </message>
    <message id="templates.empty">
        <source>You have no templates yet. Create them in Settings.</source>
        <translation>Du har inga mallar ännu. Skapa dem i Inställningar.</translation>
    </message>
    <message id="templates.empty.short">
        <source>No templates</source>
        <translation>Inga mallar</translation>
    </message>
    <message id="templates.info">
        <source>Select a template, or add one with +.</source>
        <translation>Välj en mall eller lägg till en med +.</translation>
    </message>
    <message id="templates.insert">
        <source>Template</source>
        <translation>Mall</translation>
    </message>
    <message id="templates.insert.help">
        <source>Insert a template (Ctrl+K)</source>
        <translation>Infoga en mall (Ctrl+K)</translation>
    </message>
    <message id="templates.manage">
        <source>Manage Templates…</source>
        <translation>Hantera mallar…</translation>
    </message>
    <message id="templates.name">
        <source>Name</source>
        <translation>Namn</translation>
    </message>
    <message id="templates.new">
        <source>New Template</source>
        <translation>Ny mall</translation>
    </message>
    <message id="templates.noMatch">
        <source>No template matches.</source>
        <translation>Ingen mall matchar.</translation>
    </message>
    <message id="templates.quickReply">
        <source>Quick Reply with Template</source>
        <translation>Snabbsvar med mall</translation>
    </message>
    <message id="templates.sample">
        <source>Hello {first name},



Best regards</source>
        <translation>Hej {förnamn}!



Vänliga hälsningar</translation>
    </message>
    <message id="templates.save">
        <source>Save</source>
        <translation>Spara</translation>
    </message>
    <message id="templates.saveFailed">
        <source>The template could not be saved.</source>
        <translation>Mallen kunde inte sparas.</translation>
    </message>
    <message id="templates.search">
        <source>Search templates</source>
        <translation>Sök mallar</translation>
    </message>
    <message id="templates.settings">
        <source>Templates</source>
        <translation>Mallar</translation>
    </message>
    <message id="templates.subject">
        <source>Subject</source>
        <translation>Ämne</translation>
    </message>
    <message id="templates.untitled">
        <source>Untitled template</source>
        <translation>Namnlös mall</translation>
    </message>
    <message id="templates.variablesHelp">
        <source>Variables: {first name} the recipient's first name, {date} today's date, {sender account} your address.</source>
        <translation>Variabler: {förnamn} mottagarens förnamn, {datum} dagens datum, {avsändarkonto} din adress.</translation>
    </message>
    <message id="templates.variablesHint">
        <source>{first name}, {date} and {sender account} are filled in.</source>
        <translation>{förnamn}, {datum} och {avsändarkonto} fylls i.</translation>
    </message>
    <message id="toolbar.newMessage">
        <source>New Message</source>
        <translation>Nytt meddelande</translation>
    </message>
    <message id="unsubscribe.already ">
        <source>Unsubscribed %1</source>
        <translation>Avregistrerad %1</translation>
    </message>
    <message id="unsubscribe.button">
        <source>Unsubscribe</source>
        <translation>Avregistrera</translation>
    </message>
    <message id="unsubscribe.confirm.mailto ">
        <source>To stop mail from %1, an unsubscribe message is sent from %2 to %3.</source>
        <translation>För att inte längre få e-post från %1 skickas ett avregistreringsbrev från %2 till %3.</translation>
    </message>
    <message id="unsubscribe.confirm.open">
        <source>Open Page</source>
        <translation>Öppna sidan</translation>
    </message>
    <message id="unsubscribe.confirm.send">
        <source>Send</source>
        <translation>Skicka</translation>
    </message>
    <message id="unsubscribe.confirm.title">
        <source>Unsubscribe from This List?</source>
        <translation>Avregistrera från listan?</translation>
    </message>
    <message id="unsubscribe.confirm.web ">
        <source>To stop mail from %1, the list&apos;s page at %2 opens in your browser.</source>
        <translation>För att inte längre få e-post från %1 öppnas listans sida på %2 i webbläsaren.</translation>
    </message>
    <message id="unsubscribe.done ">
        <source>Unsubscribed from %1</source>
        <translation>Avregistrerad från %1</translation>
    </message>
    <message id="unsubscribe.failed">
        <source>Could not unsubscribe. Try again later.</source>
        <translation>Avregistreringen misslyckades. Försök igen senare.</translation>
    </message>
    <message id="unsubscribe.help.confirm">
        <source>Asks before writing to the list or opening its page</source>
        <translation>Frågar innan ett brev skickas till listan eller dess sida öppnas</translation>
    </message>
    <message id="unsubscribe.help.oneClick">
        <source>Leaves the mailing list at once, in one click</source>
        <translation>Lämnar sändlistan direkt, med ett klick</translation>
    </message>
    <message id="unsubscribe.mailQueued ">
        <source>Sending the unsubscribe message for %1</source>
        <translation>Avregistreringsbrevet för %1 skickas</translation>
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
    <message id="update.noUpdateHost">
        <source>This build of Corvane has no update service: your package manager installs updates.</source>
        <translation>Det här bygget av Corvane har ingen uppdateringstjänst: pakethanteraren installerar uppdateringar.</translation>
    </message>
    <message id="update.upToDate">
        <source>Corvane is up to date.</source>
        <translation>Corvane är uppdaterat.</translation>
    </message>
</context>
</TS>
