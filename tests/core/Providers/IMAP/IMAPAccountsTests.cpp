/*
 * Exercises saving and verifying a mail account that signs in with a password. A save checks the
 * settings, puts the password in the keychain and then writes the account, its servers and its
 * default identity to the database; the tests break that chain at different points and look at
 * what is left. Verification runs against a recording IMAP client and an SMTP callback that append
 * to one log, which shows the order of the steps and where they end. Both paths refuse unusable
 * settings before they store anything or contact a server.
 */
#include "InMemorySecretStore.h"
#include "Platform/CancellationError.h"
#include "Providers/IMAP/IMAPAccounts.h"
#include "Providers/MailServerError.h"
#include "Storage/AccountStore.h"
#include "Database/Connection.h"
#include "Storage/Records.h"
#include "StoreTest.h"
#include "Ingestion/Ingestion.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace corvane {
namespace {

using ::testing::ElementsAre;
using Field = IMAPAccounts::InvalidSettings::Field;
constexpr const char* service = "app.corvane.Corvane";

// Valid settings that tests alter one field at a time. The user name "anna" differs from the
// address on purpose, so a mix-up of the two would show.
IMAPAccounts::Settings settings(std::string email = "Anna@Example.org", std::string displayName = "Anna Berg")
{
    return {.email = std::move(email),
        .displayName = std::move(displayName),
        .kind = AccountKind::imap,
        .imap = {"imap.example.org", 993, ServerSecurity::tls},
        .smtp = {"smtp.example.org", 587, ServerSecurity::starttls},
        .username = "anna"};
}

TEST(IMAPAccountsPasswordKey, IsTheKindAndTheAddressInLowerCase)
{
    struct Case {
        AccountKind kind;
        std::string email;
        std::string key;
    };
    // "Å" takes two bytes in UTF-8, so lower-casing only A to Z would leave it as it is and yield
    // a second key for the same address.
    const std::vector<Case> cases{
        {AccountKind::imap, "anna@example.org", "password.imap.anna@example.org"},
        {AccountKind::icloud, "Anna.Berg@iCloud.COM", "password.icloud.anna.berg@icloud.com"},
        // Beyond ASCII too, as the keychain names of OAuth accounts are.
        {AccountKind::imap, "ÅSA@Exempel.SE", "password.imap.åsa@exempel.se"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IMAPAccounts::passwordKey(c.kind, c.email), c.key) << c.email;
    }
}

class IMAPAccountsSaveTest : public testing::StoreTest {
protected:
    // This member hides the free function corvane::save inside the fixture, which is why tests
    // that write a single record call that one by its qualified name.
    Account save(
        const IMAPAccounts::Settings& values, const std::string& password = "s3cret", const std::string& color = "blue")
    {
        return IMAPAccounts::save(values, password, store, keychain, color);
    }

    // Looks the password up through passwordKey, so a test may pass the address in any case.
    std::optional<std::string> storedPassword(const std::string& email, AccountKind kind = AccountKind::imap)
    {
        return keychain.string(IMAPAccounts::passwordKey(kind, email));
    }

    std::vector<Account> accounts()
    {
        return read([](Connection& db) { return fetchAll<Account>(db, "SELECT * FROM account ORDER BY id"); });
    }

    // Adds only the account row: no password, server configuration or identity. Tests use it for
    // neighbours that occupy a sort position, and the counts of keychain items and servers stay
    // unaffected.
    std::int64_t insertAccount(const std::string& email, std::int64_t sortOrder, const std::string& color = "green")
    {
        Account account{.kind = AccountKind::imap,
            .email = email,
            .displayName = "Old",
            .color = color,
            .sortOrder = sortOrder,
            .createdAt = clock->now()};
        return *AccountStore(store).save(account).id;
    }

    // The table name is pasted into the SQL, so pass only literal names.
    std::int64_t rows(const std::string& table) { return integer("SELECT COUNT(*) FROM " + table); }

    // Must stay declared before `keychain`: members are initialised in declaration order, and the
    // keychain is built from this pointer. Keeping the pointer lets tests count items and make the
    // store fail.
    std::shared_ptr<testing::InMemorySecretStore> secrets = std::make_shared<testing::InMemorySecretStore>();
    KeychainStore keychain{service, secrets};
};

TEST_F(IMAPAccountsSaveTest, ANewAccountGetsThePasswordServersAndOneDefaultIdentity)
{
    // The non-ASCII password has to come back from the keychain unchanged.
    const Account saved = save(settings(), "pässword", "teal");

    EXPECT_EQ(storedPassword("anna@example.org"), "pässword");
    ASSERT_TRUE(saved.id);
    // The database assigns the id, so it is copied from the result; the other fields are compared
    // against fixed values. The address keeps its capitals here, although the keychain key does
    // not.
    EXPECT_EQ(saved,
        (Account{.id = saved.id,
            .kind = AccountKind::imap,
            .email = "Anna@Example.org",
            .displayName = "Anna Berg",
            .color = "teal",
            .status = AccountStatus::active,
            .aiMode = AIMode::off,
            .aiProvider = std::nullopt,
            .sortOrder = 0,
            .createdAt = clock->now()}));
    EXPECT_THAT(accounts(), ElementsAre(saved));

    const Ingestion stored(store);
    EXPECT_EQ(stored.serverConfig(*saved.id),
        (ServerConfig{.accountId = *saved.id,
            .imapHost = "imap.example.org",
            .imapPort = 993,
            .imapSecurity = ServerSecurity::tls,
            .smtpHost = "smtp.example.org",
            .smtpPort = 587,
            .smtpSecurity = ServerSecurity::starttls,
            .username = "anna",
            .authMethod = AuthMethod::password}));
    const auto identities = stored.identities(*saved.id);
    ASSERT_EQ(identities.size(), 1u);
    EXPECT_EQ(identities[0].email, "Anna@Example.org");
    EXPECT_EQ(identities[0].name, "Anna Berg");
    EXPECT_TRUE(identities[0].isDefault);
    EXPECT_EQ(identities[0].source, IdentitySource::provider);
    EXPECT_EQ(identities[0].signatureId, std::nullopt);
    // The password lives in the keychain only.
    EXPECT_EQ(integer("SELECT COUNT(*) FROM setting WHERE value_json LIKE '%pässword%'"), 0);
}

TEST_F(IMAPAccountsSaveTest, ANewAccountComesAfterTheLastSortPosition)
{
    insertAccount("bo@example.org", 0);
    insertAccount("cy@example.org", 4);
    // The new position is the highest one plus one, 4 + 1 = 5. Counting the two accounts would
    // give 2 and place the new one before cy.
    EXPECT_EQ(save(settings()).sortOrder, 5);
}

TEST_F(IMAPAccountsSaveTest, SavingAgainInAnotherCaseUpdatesTheAccountAndClearsItsProblem)
{
    const Account first = save(settings("anna@example.org", "Anna"), "old", "teal");
    // With the clock moved on, a save that wrote a new creation time would fail the comparison
    // below.
    clock->advance(std::chrono::hours(1));
    Ingestion(store).setProblem(AccountProblem::passwordRejected, *first.id);
    // This neighbour at position 7 shows that an update keeps the account's own position 0 instead
    // of moving it to 8.
    insertAccount("bo@example.org", 7);

    auto changed = settings("ANNA@EXAMPLE.ORG", "Anna Berg");
    changed.imap = {"mail.example.org", 143, ServerSecurity::starttls};
    const Account second = save(changed, "new", "red");

    // Of the account row only the display name may change. The first spelling of the address, the
    // colour teal, the creation time and the sort position all survive, although the second save
    // passed capitals and "red".
    Account expected = first;
    expected.displayName = "Anna Berg";
    EXPECT_EQ(second, expected);
    EXPECT_EQ(accounts().size(), 2u);
    EXPECT_EQ(Ingestion(store).account(*first.id), expected);
    EXPECT_EQ(Ingestion(store).problem(*first.id), std::nullopt);
    EXPECT_EQ(Ingestion(store).serverConfig(*first.id)->imapHost, "mail.example.org");
    // The server row is replaced, not joined by a second one.
    EXPECT_EQ(rows("server_config"), 1);
    // One keychain item for both spellings, holding the newer password.
    EXPECT_EQ(storedPassword("anna@example.org"), "new");
    EXPECT_EQ(secrets->itemCount(), 1u);
}

TEST_F(IMAPAccountsSaveTest, AddressesThatNameOneKeychainItemAreOneAccount)
{
    // The table's own key tells these apart (ASCII case only); the keychain does not.
    const Account first = save(settings("ÅSA@exempel.se"));
    const Account second = save(settings("åsa@exempel.se", "Åsa"));
    EXPECT_EQ(second.id, first.id);
    EXPECT_EQ(accounts().size(), 1u);
    // Two rows sharing one item would overwrite each other's password, so the match has to follow
    // the keychain's idea of equality.
    EXPECT_EQ(secrets->itemCount(), 1u);
}

TEST_F(IMAPAccountsSaveTest, AnotherKindWithTheSameAddressIsAnotherAccount)
{
    const Account imap = save(settings());
    auto icloud = settings();
    icloud.kind = AccountKind::icloud;
    // The kind is part of the keychain key, so the second password does not overwrite the first.
    const Account other = IMAPAccounts::save(icloud, "other", store, keychain, "red");
    EXPECT_NE(imap.id, other.id);
    EXPECT_EQ(storedPassword("anna@example.org", AccountKind::imap), "s3cret");
    EXPECT_EQ(storedPassword("anna@example.org", AccountKind::icloud), "other");
}

TEST_F(IMAPAccountsSaveTest, ProviderIdentitiesAreReplacedAndManualOnesStay)
{
    const Account account = save(settings());
    write([&](Connection& db) {
        Identity manual{.accountId = *account.id, .email = "anna.berg@example.org", .name = "A. Berg"};
        manual.source = IdentitySource::manual;
        corvane::save(db, manual);
        // The alias leaves its source at the default, which the next save treats as coming from
        // the provider. Of the three identities then present, only the manual one survives, and
        // the new default identity joins it.
        Identity alias{.accountId = *account.id, .email = "alias@example.org", .name = "Alias"};
        corvane::save(db, alias);
    });

    save(settings("anna@example.org", "Anna B."));

    const auto identities = Ingestion(store).identities(*account.id);
    ASSERT_EQ(identities.size(), 2u);
    // The identity takes the new spelling of the address, while the account row keeps the one it
    // was created with.
    EXPECT_EQ(identities[0].email, "anna@example.org");
    EXPECT_EQ(identities[0].name, "Anna B.");
    EXPECT_TRUE(identities[0].isDefault);
    EXPECT_EQ(identities[0].source, IdentitySource::provider);
    EXPECT_EQ(identities[1].email, "anna.berg@example.org");
    EXPECT_EQ(identities[1].source, IdentitySource::manual);
}

TEST_F(IMAPAccountsSaveTest, AKeychainFailureWritesNothing)
{
    // The password is stored before the database is touched, so a locked keychain ends the save
    // while there are still no rows to undo.
    secrets->failWith(SecretStoreError::Reason::locked);
    EXPECT_THROW(save(settings()), KeychainStore::KeychainError);
    EXPECT_EQ(rows("account"), 0);
    EXPECT_EQ(rows("server_config"), 0);
    EXPECT_EQ(rows("identity"), 0);
}

TEST_F(IMAPAccountsSaveTest, ADatabaseFailureLeavesNoHalfWrittenAccountAndASecondSaveConverges)
{
    // Fails the last write of the save, after the account and its servers.
    write([](Connection& db) {
        // A TEMP trigger exists only on the connection that created it, so this works as long as
        // the save writes through that same connection. ABORT makes the identity insert fail with
        // an error, and the rows written before it in the save have to go as well.
        db.execute("CREATE TEMP TRIGGER refuse BEFORE INSERT ON identity BEGIN SELECT RAISE(ABORT, 'refused'); END");
    });
    EXPECT_ANY_THROW(save(settings()));
    EXPECT_EQ(rows("account"), 0);
    EXPECT_EQ(rows("server_config"), 0);
    // The keychain takes no part in the database transaction, so the password stays behind. That
    // does no harm: the next save writes the same key again.
    EXPECT_EQ(storedPassword("anna@example.org"), "s3cret");

    write([](Connection& db) { db.execute("DROP TRIGGER refuse"); });
    // Once the trigger is gone, the same save succeeds without leaving duplicates, despite the
    // leftover password.
    const Account saved = save(settings());
    EXPECT_EQ(rows("account"), 1);
    EXPECT_EQ(rows("server_config"), 1);
    EXPECT_EQ(Ingestion(store).identities(*saved.id).size(), 1u);
}

TEST_F(IMAPAccountsSaveTest, UnusableSettingsAreRefusedBeforeAnythingIsWritten)
{
    struct Case {
        const char* name;
        std::function<void(IMAPAccounts::Settings&, std::string&)> change;
        Field field;
    };
    // Line ends matter because IMAP and SMTP commands are lines: "anna\r\nA1 LOGOUT" as a user
    // name could end one command and begin another. The password with a NUL is built with an
    // explicit length of 5, since the plain constructor would stop at the NUL and produce the
    // valid password "pa".
    const std::vector<Case> cases{
        {"gmail kind", [](auto& s, auto&) { s.kind = AccountKind::gmail; }, Field::kind},
        {"empty address", [](auto& s, auto&) { s.email.clear(); }, Field::email},
        {"address with a line end", [](auto& s, auto&) { s.email = "anna@example.org\n"; }, Field::email},
        {"display name with a line end", [](auto& s, auto&) { s.displayName = "Anna\r\nBcc: x"; }, Field::displayName},
        {"empty user name", [](auto& s, auto&) { s.username.clear(); }, Field::username},
        {"user name with a line end", [](auto& s, auto&) { s.username = "anna\r\nA1 LOGOUT"; }, Field::username},
        {"password with a line end", [](auto&, auto& p) { p = "pass\r\nA1 LOGOUT"; }, Field::password},
        {"password with a NUL", [](auto&, auto& p) { p = std::string("pa\0ss", 5); }, Field::password},
        {"empty IMAP host", [](auto& s, auto&) { s.imap.host.clear(); }, Field::imapServer},
        {"IMAP host with a space", [](auto& s, auto&) { s.imap.host = "imap.example.org -oProxy"; }, Field::imapServer},
        {"IMAP port 0", [](auto& s, auto&) { s.imap.port = 0; }, Field::imapServer},
        {"SMTP host with a tab", [](auto& s, auto&) { s.smtp.host = "smtp\t.example.org"; }, Field::smtpServer},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from valid values, so the one change is the only possible reason for
        // the refusal.
        auto values = settings();
        std::string password = "s3cret";
        c.change(values, password);
        try {
            IMAPAccounts::save(values, password, store, keychain, "blue");
            // ADD_FAILURE records the failure but lets the remaining cases run.
            ADD_FAILURE() << "saved";
        } catch (const IMAPAccounts::InvalidSettings& error) {
            EXPECT_EQ(error.field(), c.field);
            // The error text must not repeat the password, whichever field was refused.
            EXPECT_EQ(std::string(error.what()).find(password), std::string::npos);
        }
        // Checked inside the loop, so a write is reported under the case that caused it.
        EXPECT_EQ(secrets->itemCount(), 0u);
        EXPECT_EQ(rows("account"), 0);
    }
}

TEST_F(IMAPAccountsSaveTest, AStopRequestedBeforehandWritesNothing)
{
    std::stop_source stop;
    stop.request_stop();
    // Calls the function directly because the fixture's helper takes no stop token. The settings
    // are valid, so the stop is the only reason to fail.
    EXPECT_THROW(
        IMAPAccounts::save(settings(), "s3cret", store, keychain, "blue", stop.get_token()), CancellationError);
    EXPECT_EQ(secrets->itemCount(), 0u);
    EXPECT_EQ(rows("account"), 0);
}

// Records the calls of verification; connect and listing fail on request. The other operations
// are not part of verification and fail the test when called.
class RecordingIMAPClient final : public IMAPClient {
public:
    // A reference to the test's own log, which the SMTP check also appends to; that gives one
    // sequence across both protocols. The log has to outlive this client.
    std::vector<std::string>& calls;
    // An empty optional means that the step succeeds.
    std::optional<MailServerError> connectError;
    std::optional<MailServerError> listError;
    std::optional<MailCredentials> credentials;

    explicit RecordingIMAPClient(std::vector<std::string>& log)
        : calls(log)
    {
    }

    // The call and the credentials are recorded before the throw, so a test can inspect them even
    // when the login is refused.
    void connect(const MailCredentials& login, std::stop_token) override
    {
        calls.push_back("imap.connect");
        credentials = login;
        if (connectError) {
            throw *connectError;
        }
    }
    void disconnect() noexcept override { calls.push_back("imap.disconnect"); }
    // The capability queries leave no trace in the log, so asking for them would not change the
    // expected sequence.
    bool supportsCondStore() const override { return false; }
    bool supportsQResync() const override { return false; }
    bool supportsMove() const override { return false; }
    std::vector<IMAPFolder> listFolders(std::stop_token) override
    {
        calls.push_back("imap.list");
        if (listError) {
            throw *listError;
        }
        // No folders at all still counts as a successful listing.
        return {};
    }
    IMAPSelection select(const std::string&, bool, std::stop_token) override { return unexpected<IMAPSelection>(); }
    IMAPResync selectResync(const std::string&, std::uint32_t, std::uint64_t, std::stop_token) override
    {
        return unexpected<IMAPResync>();
    }
    std::vector<std::uint32_t> allUIDs(std::stop_token) override { return unexpected<std::vector<std::uint32_t>>(); }
    std::vector<IMAPHeader> headers(const std::vector<std::uint32_t>&, std::stop_token) override
    {
        return unexpected<std::vector<IMAPHeader>>();
    }
    std::map<std::uint32_t, IMAPFlags> flags(
        const std::vector<std::uint32_t>&, std::optional<std::uint64_t>, std::stop_token) override
    {
        return unexpected<std::map<std::uint32_t, IMAPFlags>>();
    }
    IMAPBody body(std::uint32_t, std::stop_token) override { return unexpected<IMAPBody>(); }
    void store(std::uint32_t, std::optional<bool>, std::optional<bool>, std::optional<bool>, std::stop_token) override
    {
        unexpected<int>();
    }
    void append(const std::string&, const Bytes&, bool, std::stop_token) override { unexpected<int>(); }
    void appendDraft(const std::string&, const Bytes&, std::stop_token) override { unexpected<int>(); }
    void remove(const std::vector<std::uint32_t>&, std::stop_token) override { unexpected<int>(); }
    std::optional<CopyUID> move(std::uint32_t, const std::string&, std::stop_token) override
    {
        return unexpected<std::optional<CopyUID>>();
    }
    void createFolder(const std::string&, std::stop_token) override { unexpected<int>(); }
    void renameFolder(const std::string&, const std::string&, std::stop_token) override { unexpected<int>(); }
    void deleteFolder(const std::string&, std::stop_token) override { unexpected<int>(); }
    std::vector<std::uint32_t> search(const std::string&, std::stop_token) override
    {
        return unexpected<std::vector<std::uint32_t>>();
    }
    std::unique_ptr<IMAPIdleEvents> idle(const std::string&, std::stop_token) override
    {
        return unexpected<std::unique_ptr<IMAPIdleEvents>>();
    }

private:
    // Logs before it throws, so the comparison of calls fails even if the exception is swallowed
    // on the way. The type parameter lets an override of any return type use it in one expression;
    // the void ones pass int and drop the result.
    template <class T>
    T unexpected()
    {
        calls.push_back("imap.other");
        throw std::logic_error("not part of verification");
    }
};

TEST(IMAPAccountsVerify, LogsInListsAndDisconnectsBeforeTheSMTPCheckAndStopsAtTheFirstError)
{
    struct Case {
        const char* name;
        std::optional<MailServerError> connectError;
        std::optional<MailServerError> listError;
        std::optional<MailServerError> smtpError;
        std::vector<std::string> calls;
    };
    // A refused login is not followed by a disconnect, since no session was opened. After a failed
    // listing the session does exist and is closed before the error goes on, and the SMTP check is
    // skipped.
    const std::vector<Case> cases{
        {"both logins succeed", std::nullopt, std::nullopt, std::nullopt,
            {"imap.connect", "imap.list", "imap.disconnect", "smtp.check"}},
        {"IMAP login refused", MailServerError::wrongPassword(), std::nullopt, std::nullopt, {"imap.connect"}},
        {"listing fails", std::nullopt, MailServerError::protocolError("BAD"), std::nullopt,
            {"imap.connect", "imap.list", "imap.disconnect"}},
        {"SMTP login refused", std::nullopt, std::nullopt, MailServerError::wrongPassword(),
            {"imap.connect", "imap.list", "imap.disconnect", "smtp.check"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> calls;
        RecordingIMAPClient imap(calls);
        imap.connectError = c.connectError;
        imap.listError = c.listError;
        std::optional<MailCredentials> smtpCredentials;
        // Follows the same pattern as the client: log, keep the credentials, then throw if the
        // case asks for it.
        const IMAPAccounts::SMTPCheck check = [&](const MailCredentials& login, std::stop_token) {
            calls.push_back("smtp.check");
            smtpCredentials = login;
            if (c.smtpError) {
                throw *c.smtpError;
            }
        };

        // Picks the error in the order in which verification would meet it: connect, listing,
        // SMTP. Empty means that the case should succeed.
        const auto expected = c.connectError ? c.connectError : c.listError ? c.listError : c.smtpError;
        try {
            IMAPAccounts::verify(settings(), "s3cret", imap, check);
            // Reached only when verify returned normally, which is wrong for a case that expects
            // an error.
            EXPECT_FALSE(expected) << "verified";
        } catch (const MailServerError& error) {
            ASSERT_TRUE(expected);
            EXPECT_EQ(error, *expected);
        }
        EXPECT_EQ(calls, c.calls);
        // The login uses the user name "anna", not the address. This holds for the refused login
        // too, because the client stores the credentials before it throws.
        EXPECT_EQ(imap.credentials, (MailCredentials{"anna", "s3cret"}));
        // The SMTP check does not run in the two cases where IMAP fails, so there may be nothing
        // to compare.
        if (smtpCredentials) {
            EXPECT_EQ(*smtpCredentials, (MailCredentials{"anna", "s3cret"}));
        }
    }
}

TEST(IMAPAccountsVerify, UnusableSettingsContactNoServer)
{
    std::vector<std::string> calls;
    RecordingIMAPClient imap(calls);
    // The line break in the password is found before the first connect. The empty log also rules
    // out a stray disconnect or SMTP check.
    EXPECT_THROW(IMAPAccounts::verify(settings(), "line\r\nbreak", imap,
                     [&](const MailCredentials&, std::stop_token) { calls.push_back("smtp.check"); }),
        IMAPAccounts::InvalidSettings);
    EXPECT_TRUE(calls.empty());
}

}  // namespace
}  // namespace corvane
