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
</context>
</TS>
