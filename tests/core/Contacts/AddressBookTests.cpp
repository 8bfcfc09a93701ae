/*
 * Checks the local address book from files to suggestions: reading folders of vCard files, parsing
 * their text, searching the cards for what was typed, and merging the hits with suggestions from
 * mail history. The folder tests work on a temporary copy of the fixtures, so they can add and
 * change files freely. The parser and search tests use strings and cards built in memory. Cards
 * reach their consumer one at a time through a callback, and counting those calls shows that
 * reading or searching stops early.
 */
#include "Contacts/AddressBookFolders.h"
#include "Contacts/AddressBookSearch.h"
#include "Contacts/VCardParser.h"
#include "TemporaryDirectory.h"
#include "TestPaths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace corvane {
namespace {

namespace fs = std::filesystem;

struct Seen {
    std::string name;
    std::string organization;
    std::vector<std::string> emails;
    friend bool operator==(const Seen&, const Seen&) = default;
};

// GoogleTest finds this function through the namespace of Seen, so it has to stay beside the type.
// Without it a failed comparison would print raw bytes instead of the fields.
void PrintTo(const Seen& seen, std::ostream* out)
{
    *out << seen.name << " / " << seen.organization << " / " << ::testing::PrintToString(seen.emails);
}

void write(const fs::path& file, const std::string& text)
{
    // Binary mode keeps line ends and file size exactly as given. The temporary stream closes at
    // the end of the statement, so the file is complete before a caller reads its time or
    // contents.
    std::ofstream(file, std::ios::binary) << text;
}

std::vector<Seen> enumerated(AddressBookFolders& book, const std::vector<fs::path>& folders)
{
    std::vector<Seen> seen;
    // The empty stop token can never ask for a stop, and the callback returns true for each card,
    // so the folders are read to the end.
    book.enumerate(folders, {}, [&](const VCard& card) {
        seen.push_back({card.displayName(), card.organization, card.emails});
        return true;
    });
    return seen;
}

class AddressBookFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::copy(testing::sourcePath("tests/fixtures/addressbook"), folder.path(), fs::copy_options::recursive);
    }

    testing::TemporaryDirectory folder;
    // GoogleTest builds a new fixture object for each test, so no cached card carries over from
    // one test to another.
    AddressBookFolders book;
};

// The fixture folder in the layout vdirsyncer writes, one collection per sub-folder.
TEST_F(AddressBookFolderTest, ReadsEveryVersionAndSkipsWhatItMustNot)
{
    // A valid card, but beyond the size cap.
    write(folder.path() / "personal" / "zz-oversized.vcf",
        "BEGIN:VCARD\nVERSION:3.0\nFN:Huge\nEMAIL:huge@example.org\nNOTE:"
            + std::string(AddressBookFolders::maxFileBytes, 'x') + "\nEND:VCARD\n");
    // The oversized file's note alone fills maxFileBytes, so the file exceeds the cap whatever its
    // value. The comparison also fixes the order in which cards arrive.
    EXPECT_EQ(enumerated(book, {folder.path()}),
        (std::vector<Seen>{
            {"Anna Bergström", "Skåne Konsult AB", {"anna.bergstrom@example.se"}},
            {"Bo Ek", "Ek, Lind & Co", {"bo@ek.example", "Bo.Private@Example.org"}},
            {"Cecilia Dahl", "", {"cecilia@dahl.example"}},
            {"Dan Eriksson", "", {"dan.eriksson@example.com"}},
            {"Fia Falk", "", {"fia@falk.example"}},
            {"Annapurna Travel", "Annapurna Travel", {"info@annapurna.example"}},
            {"Anna Berg", "", {"Anna@Berg.example", "anna.berg@home.example"}},
            {"Andreas Nyberg", "", {"ANNA@berg.example", "andreas@nyberg.example"}},
        }));
}

TEST_F(AddressBookFolderTest, FoldersThatCannotBeReadAreNoAddressBook)
{
    // One readable folder is enough, even when a missing one is listed before it.
    EXPECT_TRUE(AddressBookFolders::anyReadable({folder.path() / "missing", folder.path() / "work"}));
    EXPECT_FALSE(AddressBookFolders::anyReadable({folder.path() / "missing"}));
    // The path exists but is a file, and only a folder counts as an address book.
    EXPECT_FALSE(AddressBookFolders::anyReadable({folder.path() / "work" / "team.vcf"}));
    EXPECT_TRUE(enumerated(book, {folder.path() / "missing"}).empty());
}

TEST_F(AddressBookFolderTest, CachesByModificationTimeAndSize)
{
    const fs::path file = folder.path() / "work" / "team.vcf";
    const fs::path one = folder.path() / "one";
    fs::create_directory(one);
    write(one / "a.vcf", "BEGIN:VCARD\nFN:Old\nEMAIL:ab@example.org\nEND:VCARD\n");
    const auto stamp = fs::last_write_time(one / "a.vcf");
    ASSERT_EQ(enumerated(book, {one}).at(0).name, "Old");

    // Same size and time: the cached card stands.
    write(one / "a.vcf", "BEGIN:VCARD\nFN:New\nEMAIL:ab@example.org\nEND:VCARD\n");
    // "Old" and "New" are equally long, so once the time is put back neither part of the cache key
    // differs. The file already holds the new text, which means the "Old" that follows can come
    // only from the cache.
    fs::last_write_time(one / "a.vcf", stamp);
    EXPECT_EQ(enumerated(book, {one}).at(0).name, "Old");
    // Only the time changes here. Five whole seconds stay visible even where the file system
    // stores coarse times.
    fs::last_write_time(one / "a.vcf", stamp + std::chrono::seconds(5));
    EXPECT_EQ(enumerated(book, {one}).at(0).name, "New");
}

TEST_F(AddressBookFolderTest, StopsBetweenFilesOnRequest)
{
    std::stop_source stop;
    int visits = 0;
    // The callback asks for a stop through the token but returns true, since 1 is below 100. The
    // single visit is therefore due to the token and not to the return value.
    book.enumerate({folder.path()}, stop.get_token(), [&](const VCard&) {
        stop.request_stop();
        return ++visits < 100;
    });
    EXPECT_EQ(visits, 1);
}

TEST(VCardParserTest, BrokenAndHostileInputLosesOnlyWhatIsBroken)
{
    const std::string good = "BEGIN:VCARD\r\nFN:Good\r\nEMAIL:good@example.org\r\nEND:VCARD\r\n";
    // A card whose END never comes before the next BEGIN is dropped; the next one stands.
    EXPECT_EQ(VCardParser::parse("BEGIN:VCARD\nFN:Lost\n" + good).size(), 1U);
    EXPECT_EQ(VCardParser::parse("BEGIN:VCARD\nFN:Lost\n" + good).at(0).formattedName, "Good");
    // A card still open at the end of the text is dropped as well.
    EXPECT_TRUE(VCardParser::parse("BEGIN:VCARD\nFN:Open\nEMAIL:open@example.org\n").empty());
    // Nesting a hundred thousand agents deep is counted, not recursed into.
    std::string deep = "BEGIN:VCARD\nEMAIL:top@example.org\n";
    for (int i = 0; i < 100000; ++i) {
        deep += "AGENT:BEGIN:VCARD\nEMAIL:inner@example.org\n";
    }
    for (int i = 0; i < 100000; ++i) {
        deep += "END:VCARD\n";
    }
    // This last END closes the outer card; the hundred thousand before it closed the agents. If
    // they were miscounted, the outer card would be lost or take in the agents' addresses.
    deep += "END:VCARD\n";
    const std::vector<VCard> nested = VCardParser::parse(deep);
    ASSERT_EQ(nested.size(), 1U);
    EXPECT_EQ(nested[0].emails, std::vector<std::string>{"top@example.org"});
    // An overlong value is skipped, the rest of the card kept.
    const std::vector<VCard> longName
        = VCardParser::parse("BEGIN:VCARD\nFN:" + std::string(10000, 'a') + "\nEMAIL:a@example.org\nEND:VCARD\n");
    ASSERT_EQ(longName.size(), 1U);
    EXPECT_EQ(longName[0].formattedName, "");
    EXPECT_EQ(longName[0].emails.size(), 1U);
    // Control characters never reach a name; bytes that are no text are no card.
    EXPECT_EQ(VCardParser::parse("BEGIN:VCARD\nFN:A\\nB\x01"
                                 "C\nEND:VCARD\n")
                  .at(0)
                  .formattedName,
        "A B C");
    std::string noise;
    for (int i = 0; i < 5000; ++i) {
        // The multiplier is odd, so the bytes run through all 256 values before they repeat, and
        // the noise is the same on every run.
        noise += static_cast<char>((i * 7919) % 256);
    }
    EXPECT_TRUE(VCardParser::parse(noise).empty());
}

VCard card(std::string given, std::string family, std::string organization, std::vector<std::string> emails)
{
    // The formatted name is left empty, so the names the search tests expect come from the given
    // and family names or, as with "Annapurna Travel", from the organization.
    return VCard{.givenName = std::move(given),
        .familyName = std::move(family),
        .organization = std::move(organization),
        .emails = std::move(emails)};
}

struct Book {
    std::vector<VCard> cards;
    int visits = 0;

    // Hands the search a function that walks the cards, and the search passes its own visitor back
    // into it. When the visitor returns false the walk ends, so visits tells how many cards the
    // search really looked at.
    std::vector<std::string> search(std::string_view query, std::size_t limit = 6)
    {
        std::vector<std::string> found;
        for (const ContactSuggestion& suggestion : AddressBookSearch::search(query, limit, [&](const auto& visit) {
                 for (const VCard& each : cards) {
                     ++visits;
                     if (!visit(each)) {
                         return;
                     }
                 }
             })) {
            EXPECT_EQ(suggestion.source, ContactSuggestion::Source::addressBook);
            // Cards know nothing of mail sent or received, so a suggestion from the book must not
            // claim a history.
            EXPECT_EQ(suggestion.sentCount + suggestion.receivedCount, 0);
            found.push_back(suggestion.name + " <" + suggestion.email + ">");
        }
        return found;
    }
};

TEST(AddressBookSearchTest, MatchesNameWordsWholeNamesAndAddressPrefixes)
{
    Book book{{
        card("Anna", "Berg", "", {"Anna.Berg@Example.org", "ab@home.example"}),
        card("", "", "Annapurna Travel", {"info@annapurna.example"}),
        card("Bo", "Ek", "", {"bo@ek.example", "nna@ek.example"}),
        card("", "", "", {"anna@berg2.example", "zed@none.example"}),
        card("Dup", "", "", {"ANNA.berg@example.org"}),
    }};
    const struct {
        std::string query;
        std::vector<std::string> expected;
    } cases[] = {
        {"ANNA",
            {"Anna Berg <anna.berg@example.org>", "Anna Berg <ab@home.example>",
                "Annapurna Travel <info@annapurna.example>", " <anna@berg2.example>"}},
        {"berg", {"Anna Berg <anna.berg@example.org>", "Anna Berg <ab@home.example>"}},
        {"  anna b\t", {"Anna Berg <anna.berg@example.org>", "Anna Berg <ab@home.example>"}},
        {"nna", {"Bo Ek <nna@ek.example>"}},
        {"dup", {"Dup <anna.berg@example.org>"}},
    };
    for (const auto& each : cases) {
        EXPECT_EQ(book.search(each.query), each.expected) << each.query;
    }
    // The earlier searches have raised the count. After the reset it shows that a blank query
    // returns before it looks at any card.
    book.visits = 0;
    EXPECT_TRUE(book.search("   ").empty());
    EXPECT_TRUE(book.search("").empty());
    EXPECT_EQ(book.visits, 0);
}

TEST(AddressBookSearchTest, StopsOnceThreeTimesTheLimitAreHeld)
{
    Book book;
    // Each name begins with the query, so a card adds its four addresses at once. Ten cards would
    // give 40, far more than the search needs, so a walk to the end would show in the count.
    for (int i = 0; i < 10; ++i) {
        book.cards.push_back(card("Al" + std::to_string(i), "", "",
            {"al" + std::to_string(i) + "a@x.example", "al" + std::to_string(i) + "b@x.example",
                "al" + std::to_string(i) + "c@x.example", "al" + std::to_string(i) + "d@x.example"}));
    }
    // 4, 8, 12, 16, 20: the fifth card passes 18.
    EXPECT_EQ(book.search("al", 6).size(), 6U);
    EXPECT_EQ(book.visits, 5);
}

TEST(AddressBookSearchTest, MergeKeepsHistoryFirstAndEachAddressOnce)
{
    const auto suggestion = [](std::string email) { return ContactSuggestion{.email = std::move(email)}; };
    const auto emails = [](const std::vector<ContactSuggestion>& list) {
        std::vector<std::string> result;
        for (const auto& each : list) {
            result.push_back(each.email);
        }
        return result;
    };
    const std::vector<ContactSuggestion> store{suggestion("a@x"), suggestion("b@x")};
    const std::vector<ContactSuggestion> book{suggestion("B@X"), suggestion("c@x")};
    // "B@X" repeats "b@x" in other case, and the entry from the history keeps its place and
    // spelling.
    EXPECT_EQ(emails(AddressBookSearch::merge(store, book, 8)), (std::vector<std::string>{"a@x", "b@x", "c@x"}));
    // The limit applies to the merged list, so history can push out the address book altogether.
    EXPECT_EQ(emails(AddressBookSearch::merge(store, book, 1)), (std::vector<std::string>{"a@x"}));
    // With no history the card's address comes through in its own spelling.
    EXPECT_EQ(emails(AddressBookSearch::merge({}, book, 1)), (std::vector<std::string>{"B@X"}));
}

}  // namespace
}  // namespace corvane
