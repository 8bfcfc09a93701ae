/*
 * Saves small mails through MessageStore and checks what ContactStore derives from them: the
 * ranked suggestions for a typed prefix, and the details of one address. The tests insert no
 * contacts themselves, so names, counts and dates have to come from the saved mail. Ages are
 * counted back from the shared clock, which must stand still within a test for the exact date
 * checks to hold. One test needs no database and checks only how a suggestion is written as text
 * and read back.
 */
#include "ComposeStoreTest.h"
#include "Contacts/ContactStore.h"
#include "MIME/MIME.h"
#include "Storage/MessageStore.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace corvane {
namespace {

using namespace std::chrono_literals;

// Two accounts whose mail the database counts by itself: what an own address sent counts as sent
// to each recipient, what others sent as received from them.
class ContactStoreTest : public testing::ComposeStoreTest {
protected:
    // Runs after the member initialisers below, so work already holds an account id. The identity
    // gives that account a second own address, in mixed case so that comparisons have to ignore
    // case.
    void SetUp() override { addIdentity(work, "Info@Example.se"); }

    // Saves one message dated age before now and returns its id, which save must have filled in. A
    // new remoteId from count keeps otherwise equal mails apart, so each is stored and counted.
    std::int64_t mail(std::int64_t accountId, std::string from, std::optional<std::string> fromName,
        std::vector<EmailAddress> to, std::chrono::system_clock::duration age, std::vector<EmailAddress> cc = {})
    {
        return *MessageStore(store)
                    .save(Message{.accountId = accountId,
                              .remoteId = "r" + std::to_string(++count),
                              .fromName = std::move(fromName),
                              .fromAddr = std::move(from),
                              .to = std::move(to),
                              .cc = std::move(cc),
                              .date = clock->now() - age},
                        {}, {})
                    .id;
    }

    // Keeps the order of the suggestions, so comparing with a vector checks the ranking as well as
    // the matches.
    std::vector<std::string> suggested(std::string_view prefix, std::int64_t limit = 8)
    {
        std::vector<std::string> emails;
        for (const ContactSuggestion& suggestion : ContactStore(store).contactSuggestions(prefix, limit)) {
            emails.push_back(suggestion.email);
        }
        return emails;
    }

    // Adds the row straight to the table, so the message must have been saved first. partId draws
    // on the same counter as remoteId and is therefore unique within a test.
    void attach(std::int64_t messageId, bool isInline, std::optional<std::string> contentId)
    {
        write([&](Connection& db) {
            Attachment attachment{.messageId = messageId,
                .partId = std::to_string(++count),
                .filename = "f",
                .mimeType = "image/png",
                .contentId = std::move(contentId),
                .isInline = isInline};
            insert(db, attachment);
        });
    }

    static EmailAddress address(std::string email, std::optional<std::string> name = std::nullopt)
    {
        return EmailAddress{std::move(name), std::move(email)};
    }

    // Shared by mail and attach. A new fixture is built for each test, so numbering starts again
    // from 1.
    int count = 0;
    std::int64_t work = addAccount("asa@example.se");
    std::int64_t home = addAccount("asa@gmail.com", AccountKind::gmail);
};

TEST_F(ContactStoreTest, MatchesTheAddressStartOrAWordOfTheName)
{
    mail(work, "bo.berg@acme.example", "Bo Berg", {address("asa@example.se")}, 1h);
    mail(work, "sales@acme.example", "Acme Sales", {address("asa@example.se")}, 2h);
    // This address holds the characters LIKE treats specially; the next one is what they would
    // match by mistake if they worked as wildcards.
    mail(work, "100%_x\\y@acme.example", std::nullopt, {address("asa@example.se")}, 3h);
    mail(work, "1000x@acme.example", std::nullopt, {address("asa@example.se")}, 4h);

    EXPECT_EQ(suggested("bo"), (std::vector<std::string>{"bo.berg@acme.example"}));
    // Case is ignored, and the second word of a name counts as much as the first.
    EXPECT_EQ(suggested("BERG"), (std::vector<std::string>{"bo.berg@acme.example"}));
    EXPECT_EQ(suggested(" \tsal\t"), (std::vector<std::string>{"sales@acme.example"}));
    // Only at the start of a word of the name, only at the start of the address.
    EXPECT_TRUE(suggested("erg").empty());
    EXPECT_TRUE(suggested("acme.example").empty());
    // Spaces and tabs around the prefix are trimmed, but a newline is kept and so matches nothing.
    EXPECT_TRUE(suggested("bo\n").empty());
    // LIKE's wildcards and its escape are taken literally.
    EXPECT_EQ(suggested("100%_"), (std::vector<std::string>{"100%_x\\y@acme.example"}));
    // A trailing backslash left unescaped would change the meaning of whatever follows it in the
    // pattern.
    EXPECT_EQ(suggested("100%_x\\"), (std::vector<std::string>{"100%_x\\y@acme.example"}));
    // As a wildcard, the underscore would stand for the third character of 1000x and give a false
    // match.
    EXPECT_EQ(suggested("10_0"), (std::vector<std::string>{}));
    // A prefix with nothing left after trimming suggests nobody, rather than everybody.
    EXPECT_TRUE(suggested(" \t ").empty());
    EXPECT_TRUE(suggested("").empty());
}

TEST_F(ContactStoreTest, MergesAccountsAndRanksSentAboveReceived)
{
    // Sent once from each account (score 3 twice) against received twice (score 2).
    mail(work, "asa@example.se", "Åsa", {address("Cy@Acme.example", "Cy old")}, 48h);
    // Differs from the address above only in case, so both mails count for one contact. The name
    // comes from this mail because it is the newer, 1h against 48h.
    mail(home, "asa@gmail.com", "Åsa", {address("cy@acme.example", "Cy Nyman")}, 1h);
    mail(work, "cecilia@acme.example", "Cecilia", {address("asa@example.se")}, 2h);
    mail(home, "cecilia@acme.example", "", {address("asa@gmail.com")}, 3h);
    // Equal scores of 2: the newest first.
    mail(work, "carl@acme.example", "Carl", {address("asa@example.se")}, 5h);
    mail(work, "caj@acme.example", "Caj", {address("asa@example.se")}, 30h);
    mail(work, "carl@acme.example", "Carl", {address("asa@example.se")}, 50h);
    mail(work, "caj@acme.example", "Caj", {address("asa@example.se")}, 60h);

    // Expected totals: cy 3 + 3 = 6, and 2 each for cecilia, carl and caj. The ties are settled by
    // the newest mail, at 2h, 5h and 30h.
    const auto suggestions = ContactStore(store).contactSuggestions("c", 8);
    ASSERT_EQ(suggestions.size(), 4u);
    EXPECT_EQ(suggestions[0],
        (ContactSuggestion{.email = "cy@acme.example",
            .name = "Cy Nyman",
            .sentCount = 2,
            .receivedCount = 0,
            .lastDate = clock->now() - 1h,
            .source = ContactSuggestion::Source::mail}));
    // Received from both accounts, with the newest name that is not empty.
    EXPECT_EQ(suggestions[1].email, "cecilia@acme.example");
    EXPECT_EQ(suggestions[1].name, "Cecilia");
    EXPECT_EQ(suggestions[1].receivedCount, 2);
    EXPECT_EQ(suggestions[2].email, "carl@acme.example");
    EXPECT_EQ(suggestions[3].email, "caj@acme.example");
    // The limit counts merged contacts. Applied to rows per account, cy alone could use up both
    // places.
    EXPECT_EQ(suggested("c", 2), (std::vector<std::string>{"cy@acme.example", "cecilia@acme.example"}));
}

TEST_F(ContactStoreTest, OwnAddressesNeverAppear)
{
    // Own addresses are left out across accounts: this mail is in work but goes to home's address,
    // and info is known only as an identity.
    mail(work, "bo@acme.example", "Bo", {address("ASA@gmail.com"), address("info@example.se")}, 1h);
    mail(work, "asa@example.se", "Åsa", {address("INFO@EXAMPLE.SE"), address("Asa@Example.se")}, 1h);
    EXPECT_TRUE(suggested("asa").empty());
    EXPECT_TRUE(suggested("info").empty());
    // The name of an own sender must not bring the address back either.
    EXPECT_EQ(suggested("å"), std::vector<std::string>{});
}

// A name with special characters is quoted, and quotes inside it are escaped with a backslash; an
// empty name leaves the bare address.
TEST(ContactSuggestionText, FormattedIsReadBackAsTheSameRecipient)
{
    const auto formatted = [](std::string name) {
        return ContactSuggestion{.email = "x@acme.example", .name = std::move(name)}.formatted();
    };
    EXPECT_EQ(formatted("Bo Berg"), "Bo Berg <x@acme.example>");
    EXPECT_EQ(formatted("Berg, Bo"), "\"Berg, Bo\" <x@acme.example>");
    EXPECT_EQ(formatted(""), "x@acme.example");
    EXPECT_EQ(formatted("Bo \"B\" Berg"), R"("Bo \"B\" Berg" <x@acme.example>)");
    // Unquoted, the comma would split one recipient into two, and the parentheses would be read as
    // a comment.
    for (const std::string name : {"Bo \"B\" Berg", "Acme; Sales", "Berg, Bo", "x@y (z)"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(MIME::parseAddressList(formatted(name)), (std::vector<EmailAddress>{{name, "x@acme.example"}}));
    }
    // The id is the address in lower case, so spellings that differ only in case share it.
    EXPECT_EQ((ContactSuggestion{.email = "Bo@Acme.Example"}.id()), "bo@acme.example");
}

TEST_F(ContactStoreTest, DetailsCountMessagesAttachmentsAndAccounts)
{
    const auto first = mail(work, "bo@acme.example", "Bo", {address("asa@example.se")}, 72h);
    mail(work, "asa@example.se", "Åsa", {address("BO@acme.example", "Bo Berg")}, 24h);
    // The newest mail gives bo no name, so the expected name comes from the 24h mail, which is
    // newer than the plain Bo of 72h.
    const auto latest
        = mail(home, "cy@acme.example", "Cy", {address("asa@gmail.com")}, 1h, {address("bo@acme.example")});
    // Two of the three count: the ordinary one, and the inline one without a content id. An inline
    // part with a content id, as the third has, is left out.
    attach(first, false, std::nullopt);
    attach(first, true, std::nullopt);
    attach(latest, true, "img1@acme.example");
    write([&](Connection& db) { db.execute("UPDATE account SET color = '' WHERE id = ?", home); });

    // The lookup trims and ignores case just as the prefix search does.
    const auto details = ContactStore(store).contactDetails(" \tBo@Acme.Example ");
    ASSERT_TRUE(details);
    EXPECT_EQ(details->email, "bo@acme.example");
    EXPECT_EQ(details->name, "Bo Berg");
    EXPECT_EQ(details->messageCount, 3);
    EXPECT_EQ(details->attachmentCount, 2);
    EXPECT_EQ(details->firstDate, clock->now() - 72h);
    EXPECT_EQ(details->lastDate, clock->now() - 1h);
    EXPECT_EQ(details->accounts,
        (std::vector<ContactDetails::PerAccount>{
            {.accountId = work,
                .accountEmail = "asa@example.se",
                .color = "teal",
                .messageCount = 2,
                .sentCount = 1,
                .receivedCount = 1},
            // Only ever in Cc of mail from someone else: counted neither way.
            {.accountId = home,
                .accountEmail = "asa@gmail.com",
                .color = "indigo",
                .messageCount = 1,
                .sentCount = 0,
                .receivedCount = 0},
        }));

    // An address without mail gives no details at all, not details filled with zeros.
    EXPECT_EQ(ContactStore(store).contactDetails("nobody@acme.example"), std::nullopt);
    // Cy has mail in home alone, so the first entry must be home's; an account without mail from
    // or to the contact is not listed before it.
    const auto sender = ContactStore(store).contactDetails("cy@acme.example");
    ASSERT_TRUE(sender);
    EXPECT_EQ(sender->accounts.at(0).sentCount, 0);
    EXPECT_EQ(sender->accounts.at(0).receivedCount, 1);
}

}  // namespace
}  // namespace corvane
