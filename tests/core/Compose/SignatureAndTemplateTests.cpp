/*
 * Checks how signatures and mail templates are stored and how a template's placeholders are filled
 * in. The store tests write through SignatureStore or TemplateStore, or insert rows directly, and
 * then read back through the store or by counting rows. Change times come from the fixture's
 * clock, which a test moves by hand. Rendering and the first name it can greet with are plain
 * functions, tested on tables of input and expected text without a database.
 */
#include "Compose/SignatureStore.h"
#include "Compose/TemplateStore.h"
#include "Compose/TemplateVariables.h"
#include "ComposeStoreTest.h"
#include "Database/DatabaseError.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace corvane {
namespace {

using namespace std::chrono_literals;

class SignatureTest : public testing::ComposeStoreTest {
protected:
    std::int64_t signatureRows() { return integer("SELECT count(*) FROM signature"); }

    // The accounts are added by member initializers, which run right after the base constructor
    // and before SetUp. The base must therefore have its store ready once it is constructed.
    std::int64_t account = addAccount("asa@example.se");
    std::int64_t other = addAccount("asa@gmail.com", AccountKind::gmail);
};

TEST_F(SignatureTest, AnAccountHasOneTextStoredInItsOldestRow)
{
    // An account without a row reads as an empty text but is absent from the map of signatures.
    EXPECT_EQ(SignatureStore(store).signature(account), "");
    EXPECT_TRUE(SignatureStore(store).signatures().empty());

    // CR LF becomes a plain LF, while the lone CR before "rad" is stored unchanged.
    SignatureStore(store).setSignature("Åsa\r\nExempel AB\rrad", account);
    EXPECT_EQ(signatureRows(), 1);
    EXPECT_EQ(integer("SELECT count(*) FROM signature WHERE name = 'default'"), 1);
    EXPECT_EQ(SignatureStore(store).signature(account), "Åsa\nExempel AB\rrad");
    SignatureStore(store).setSignature("Åsa Berg\r\n", account);
    EXPECT_EQ(signatureRows(), 1);
    EXPECT_EQ(SignatureStore(store).signature(account), "Åsa Berg\n");

    // A newer row of the same account and a row of no account are never read or written.
    write([&](Connection& db) {
        db.execute("INSERT INTO signature (account_id, name, body, created_at) VALUES (?, 'x', 'Nyare', '2026-01-01')",
            account);
        db.execute(
            "INSERT INTO signature (account_id, name, body, created_at) VALUES (NULL, 'x', 'Ingen', '2026-01-01')");
    });
    // An empty text is still stored: the other account appears in the map below with "", unlike an
    // account that was never set.
    SignatureStore(store).setSignature("", other);
    SignatureStore(store).setSignature("Åsa", account);
    EXPECT_EQ(SignatureStore(store).signature(account), "Åsa");
    EXPECT_EQ(SignatureStore(store).signatures(), (std::map<std::int64_t, std::string>{{account, "Åsa"}, {other, ""}}));
    EXPECT_EQ(integer("SELECT count(*) FROM signature WHERE body = 'Nyare'"), 1);
}

class TemplateTest : public testing::ComposeStoreTest {
protected:
    MailTemplate named(std::string name)
    {
        // Subject and body carry outer white space so that a test can see whether saving trims
        // them.
        return MailTemplate{
            .name = std::move(name), .subject = " Ämne ", .body = "Hej {förnamn}!\n", .createdAt = clock->now()};
    }

    std::vector<std::string> names()
    {
        std::vector<std::string> result;
        for (const MailTemplate& each : TemplateStore(store).templates()) {
            result.push_back(each.name);
        }
        return result;
    }
};

TEST_F(TemplateTest, SavingInsertsThenUpdatesTheSameRow)
{
    clock->advance(1h);
    MailTemplate saved = TemplateStore(store).saveTemplate(named("\n Tack \t"));
    ASSERT_TRUE(saved.id);
    // Only the name is trimmed; the subject keeps its outer spaces and the body its final newline.
    EXPECT_EQ(saved.name, "Tack");
    EXPECT_EQ(saved.subject, " Ämne ");
    EXPECT_EQ(saved.body, "Hej {förnamn}!\n");
    EXPECT_EQ(saved.updatedAt, clock->now());
    EXPECT_EQ(TemplateStore(store).templates(), std::vector{saved});

    // Until now creation and change time could be equal. Moving the clock again lets the checks
    // see that a second save changes updatedAt and leaves createdAt alone.
    clock->advance(1h);
    saved.body = "Tack så mycket";
    const MailTemplate resaved = TemplateStore(store).saveTemplate(saved);
    EXPECT_EQ(resaved.id, saved.id);
    EXPECT_EQ(resaved.createdAt, saved.createdAt);
    EXPECT_EQ(resaved.updatedAt, clock->now());
    EXPECT_EQ(TemplateStore(store).templates(), std::vector{resaved});

    // Deleted meanwhile: stored again under its id.
    TemplateStore(store).deleteTemplate(*saved.id);
    EXPECT_TRUE(TemplateStore(store).templates().empty());
    // The template still carries an id whose row is gone, so saving must insert when there is
    // nothing to update.
    EXPECT_EQ(TemplateStore(store).saveTemplate(resaved).id, saved.id);
    // Deleting an id without a row is no error and, as the count below shows, leaves the other
    // template in place.
    EXPECT_NO_THROW(TemplateStore(store).deleteTemplate(404));
    EXPECT_EQ(TemplateStore(store).templates().size(), 1u);
}

TEST_F(TemplateTest, ListedByNameWithoutRegardToCase)
{
    for (const std::string name : {"beta", "Alfa", "alfa 2", "Gamma", "Beta 2"}) {
        TemplateStore(store).saveTemplate(named(name));
    }
    // Plain byte order would give Alfa, Beta 2, Gamma, alfa 2, beta, with capitals first.
    EXPECT_EQ(names(), (std::vector<std::string>{"Alfa", "alfa 2", "beta", "Beta 2", "Gamma"}));
}

TEST_F(TemplateTest, ARowFromBeforeTheChangeTimeReadsItsCreationTime)
{
    // The row is inserted directly, without a change time or a subject, because saving through the
    // store would set the change time.
    write([](Connection& db) {
        db.execute(
            "INSERT INTO template (name, body, created_at) VALUES ('Gammal', 'Text', '2024-05-01 10:00:00.000')");
    });
    const auto templates = TemplateStore(store).templates();
    ASSERT_EQ(templates.size(), 1u);
    EXPECT_EQ(templates[0].updatedAt, templates[0].createdAt);
    EXPECT_EQ(templates[0].subject, "");
}

TEST(TemplateVariables, Render)
{
    const TemplateVariables::Context context{
        .firstName = "Bo", .date = "1 mars 2026", .senderAccount = "asa@example.se"};
    // This marks the limit on a name's length. An unknown name of 40 characters is left as it is
    // and the {date} after it is still replaced; with 41 characters the later {date} stays
    // untouched too.
    const std::string forty(40, 'x');
    struct Case {
        std::string text;
        std::string rendered;
    };
    // A name runs from the first "{" to the next "}", so "{a{förnamn}" asks for the unknown name
    // "a{förnamn" and stays whole. Outer white space, case and missing diacritics do not matter,
    // but a doubled inner space does.
    const std::vector<Case> cases{
        {"Hej {förnamn}!", "Hej Bo!"},
        {"Hej {FÖRNAMN}, {Date} från { sender account\t}", "Hej Bo, 1 mars 2026 från asa@example.se"},
        // Decomposed "ö" is the same name.
        {"{fo\u0308rnamn}", "Bo"},
        {"{firstname}{datum}{avsandarkonto}{Avsändarkonto}", "Bo1 mars 2026asa@example.seasa@example.se"},
        {"{first  name}", "{first  name}"},
        {"{okänd} och {förnamn}", "{okänd} och Bo"},
        {"{}", "{}"},
        {"{a{förnamn}", "{a{förnamn}"},
        {"öppen { utan slut {förnamn", "öppen { utan slut {förnamn"},
        {"{" + forty + "} {date}", "{" + forty + "} 1 mars 2026"},
        {"{" + forty + "x} {date}", "{" + forty + "x} {date}"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.text);
        EXPECT_EQ(TemplateVariables::render(each.text, context), each.rendered);
    }
    // A known name with an empty value is replaced by nothing, whereas an unknown name keeps its
    // braces.
    EXPECT_EQ(TemplateVariables::render("Hej {förnamn}!", {.firstName = "", .date = "", .senderAccount = ""}), "Hej !");
    // Replaced values are not scanned again.
    EXPECT_EQ(
        TemplateVariables::render("{date}", {.firstName = "", .date = "{förnamn}", .senderAccount = ""}), "{förnamn}");
}

TEST(TemplateVariables, FirstName)
{
    struct Case {
        std::optional<EmailAddress> address;
        std::string firstName;
    };
    const auto address = [](std::optional<std::string> name, std::string email) {
        return std::optional(EmailAddress{.name = std::move(name), .address = std::move(email)});
    };
    // With a comma the word after it is used, but "Berg," has none and falls back to its first
    // word, comma included. A blank name, or one that is itself an address, gives way to the
    // email: its first run of letters is capitalized, so "ANNA-lisa" gives "Anna". A single
    // letter, as in "a.berg", or a leading digit gives no name.
    const std::vector<Case> cases{
        {std::nullopt, ""},
        {address("Berg, Åsa Maria", "x@y.se"), "Åsa"},
        {address("Berg,", "x@y.se"), "Berg,"},
        {address("  Åsa Berg ", "x@y.se"), "Åsa"},
        {address("Bo", "x@y.se"), "Bo"},
        {address("bo@example.com", "anna.berg@example.com"), "Anna"},
        {address(" \t", "ANNA-lisa@example.com"), "Anna"},
        {address(std::nullopt, "örjan_x+tag@example.com"), "Örjan"},
        {address(std::nullopt, "..bo.k@example.com"), "Bo"},
        {address(std::nullopt, "a.berg@example.com"), ""},
        {address(std::nullopt, "42bo@example.com"), ""},
        {address(std::nullopt, "@@"), ""},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.address ? each.address->address + " " + each.address->name.value_or("-") : "none");
        EXPECT_EQ(TemplateVariables::firstName(each.address), each.firstName);
    }
}

}  // namespace
}  // namespace corvane
