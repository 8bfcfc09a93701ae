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
</context>
</TS>
