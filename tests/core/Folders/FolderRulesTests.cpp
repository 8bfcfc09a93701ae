/*
 * Tests the rules that folder names, parents and moves must pass before a folder is changed. Plain
 * tests cover name cleaning, manageability and path splitting without a database. The FolderChecks
 * fixture stores two accounts with a small tree, so that checkCreate, checkRename and checkMove
 * can look up siblings. The refusal helper turns a thrown FolderError into its kind, which lets
 * the tests also pin down which rule wins when several are broken.
 */
#include "Folders/FolderError.h"
#include "Folders/FolderRules.h"
#include "Platform/Unicode.h"
#include "Storage/AppDatabase.h"
#include "Database/DatabaseError.h"
#include "Storage/MailStore.h"
#include "TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace corvane {

// Failures then name the case rather than its bytes.
void PrintTo(FolderError::Case kind, std::ostream* out)
{
    *out << FolderError(kind).what();
}

namespace {

// Three emoji joined by two U+200D: five code points that readers see as one character. The flag
// below is two regional indicators, also seen as one.
const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467";
const std::string swedishFlag = "\U0001F1F8\U0001F1EA";

std::string repeated(const std::string& unit, int count)
{
    std::string result;
    for (int i = 0; i < count; ++i) {
        result += unit;
    }
    return result;
}

TEST(FolderRulesCleanName, TrimsComposesAndRefuses)
{
    struct Row {
        const char* label;
        std::string typed;
        std::optional<std::string> clean;
    };
    // Trimming comes before the checks, so a line feed at the end is dropped while a tab inside
    // the name refuses it. Accepted names come back composed: "e" plus U+0301 turns into U+00E9.
    // The row with NUL gives its length of 3, as the string would otherwise stop after "a".
    const std::vector<Row> rows = {
        {"spaces and line feed", "  Projects \n", "Projects"},
        {"other white space and breaks", "\u3000\u2028\t Projekt\u0085\r\u2029", "Projekt"},
        {"inner spaces stay", "My  Folder", "My  Folder"},
        {"spaces only", "   ", std::nullopt},
        {"empty", "", std::nullopt},
        {"combining acute composes", "Cafe\u0301", "Caf\u00e9"},
        {"slash", "A/B", std::nullopt},
        {"dot passes", "A.B", "A.B"},
        {"inner tab", "a\tb", std::nullopt},
        {"zero-width space", "a\u200Bb", std::nullopt},
        {"zero-width joiner", "a\u200Db", std::nullopt},
        {"family joined with U+200D", family, std::nullopt},
        {"soft hyphen (format)", "a\u00ADb", std::nullopt},
        {"NUL", std::string("a\0b", 3), std::nullopt},
        {"not UTF-8", "Caf\xe9", std::nullopt},
        {"skin-tone modifier is no format character", "\U0001F44D\U0001F3FD", "\U0001F44D\U0001F3FD"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        EXPECT_EQ(FolderRules::cleanName(row.typed), row.clean);
    }
}

TEST(FolderRulesCleanName, CountsUserPerceivedCharacters)
{
    EXPECT_EQ(Unicode::graphemeCount(family), 1u);
    EXPECT_EQ(Unicode::graphemeCount(swedishFlag), 1u);
    EXPECT_EQ(Unicode::graphemeCount("q\u0301\u0323"), 1u);
    EXPECT_EQ(Unicode::graphemeCount(""), 0u);

    struct Row {
        const char* unit;
        std::string text;
    };
    // Each unit is one character of several scalars (or bytes), so a byte or scalar count would refuse.
    for (const auto& unit : std::vector<Row>{
             {"ASCII", "a"}, {"flag", swedishFlag}, {"q + acute", "q\u0301"}, {"e + acute, composed", "e\u0301"}}) {
        // The limit is 100 characters as a reader sees them. A hundred flags are 200 code points
        // and 800 bytes and still pass; one more flag is refused.
        SCOPED_TRACE(unit.unit);
        EXPECT_TRUE(FolderRules::cleanName(repeated(unit.text, 100)).has_value());
        EXPECT_FALSE(FolderRules::cleanName(repeated(unit.text, 101)).has_value());
    }
    // 104 characters are typed, but the limit applies after trimming, so the remaining 100 pass.
    EXPECT_EQ(FolderRules::cleanName("  " + repeated("a", 100) + "  "), repeated("a", 100));
}

// Builds the object in memory and stores nothing. The path doubles as the name.
Mailbox mailbox(std::int64_t id, std::int64_t accountId, std::string remoteId, std::string path,
    MailboxRole role = MailboxRole::custom)
{
    return Mailbox(id, accountId, std::move(remoteId), path, path, role);
}

TEST(FolderRules, ManageableAndContainerRules)
{
    const Mailbox custom = mailbox(1, 1, "Work", "Work");
    const Mailbox inbox = mailbox(2, 1, "INBOX", "INBOX", MailboxRole::inbox);
    // Carries the custom role, so its refusal below cannot come from the role.
    const Mailbox allMail = mailbox(3, 1, "ALL", "All Mail");
    const Mailbox category = mailbox(4, 1, "category:Red", "Red");
    // Differs from the category above in the capital letter of its remote id alone, which is
    // enough to make it an ordinary, manageable folder.
    const Mailbox nearlyCategory = mailbox(5, 1, "Category:Red", "Red");

    EXPECT_TRUE(FolderRules::isManageable(custom));
    EXPECT_TRUE(FolderRules::isManageable(nearlyCategory));
    // checkDelete must throw for the same folders that isManageable turns down.
    for (const auto& refused : {inbox, allMail, category, mailbox(6, 1, "Sent", "Sent", MailboxRole::sent)}) {
        SCOPED_TRACE(refused.remoteId);
        EXPECT_FALSE(FolderRules::isManageable(refused));
        EXPECT_THROW(FolderRules::checkDelete(refused), FolderError);
    }
    EXPECT_NO_THROW(FolderRules::checkDelete(custom));

    for (AccountKind kind : {AccountKind::imap, AccountKind::icloud, AccountKind::graph, AccountKind::gmail}) {
        SCOPED_TRACE(toString(kind));
        EXPECT_TRUE(FolderRules::canContainFolders(custom, kind));
        // The inbox cannot be renamed or deleted, yet it may hold folders for each of these
        // account kinds except gmail.
        EXPECT_EQ(FolderRules::canContainFolders(inbox, kind), kind != AccountKind::gmail);
        EXPECT_FALSE(FolderRules::canContainFolders(allMail, kind));
        EXPECT_FALSE(FolderRules::canContainFolders(category, kind));
    }
}

// Empty levels are skipped from the end, so "a/b/" gives "b". A path with no other level, such as
// "///", comes back whole.
TEST(FolderRules, LastComponentDropsEmptyLevels)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""},
        {"a/b/", "b"},
        {"///", "///"},
        {"a", "a"},
        {"a//b", "b"},
        {"/a", "a"},
    };
    for (const auto& [path, last] : cases) {
        EXPECT_EQ(FolderRules::lastComponent(path), last) << path;
    }
}

// Runs the check and returns the kind of FolderError it throws. Other exceptions pass through and
// fail the test.
FolderError::Case refusal(const std::function<void()>& check)
{
    try {
        check();
    } catch (const FolderError& error) {
        return error.kind();
    }
    // This failure is what counts when nothing was thrown: the value returned next is just a
    // filler, and a test expecting invalidName fails all the same.
    ADD_FAILURE() << "no FolderError";
    return FolderError::Case::invalidName;
}

// One IMAP account (1) and one other account (2) with a small folder tree.
class FolderChecks : public ::testing::Test {
protected:
    FolderChecks()
        : store_(AppDatabase::inMemory(), BlobStore(blobs_.path()))
    {
        // The ids are fixed because the tests name the accounts by the literals 1 and 2.
        store_.database()->writer().write([](Connection& db) {
            db.execute("INSERT INTO account (id, kind, email, color, created_at) VALUES "
                       "(1, 'imap', 'a@example.org', 'blue', '2024-01-01 00:00:00.000'), "
                       "(2, 'gmail', 'b@example.org', 'red', '2024-01-01 00:00:00.000')");
        });
        inbox_ = add(1, "INBOX", "INBOX", MailboxRole::inbox);
        work_ = add(1, "Work", "Work");
        archive_ = add(1, "Archive", "Archive");
        archive2023_ = add(1, "Archive/2023", "Archive/2023");
        archive2024_ = add(1, "Archive/2024", "Archive/2024");
        // Stored decomposed, as a server may list a name another client created.
        cafe_ = add(1, "Cafe\u0301", "Cafe\u0301");
        strasse_ = add(1, "Stra\u00dfe", "Stra\u00dfe");
        otherAccount_ = add(2, "Label_1", "Elsewhere");
    }

    // Inserts the row and returns a Mailbox with the same values and the new row id, so that the
    // object passed to a check matches what the store finds.
    Mailbox add(std::int64_t accountId, std::string remoteId, std::string path, MailboxRole role = MailboxRole::custom)
    {
        const auto id = store_.database()->writer().write([&](Connection& db) {
            db.execute("INSERT INTO mailbox (account_id, remote_id, name, path, role) VALUES (?, ?, ?, ?, ?)",
                accountId, remoteId, path, path, std::string(toString(role)));
            return db.lastInsertRowId();
        });
        return mailbox(id, accountId, remoteId, path, role);
    }

    // Must stay ahead of store_, whose construction uses this directory's path.
    testing::TemporaryDirectory blobs_;
    MailStore store_;
    Mailbox inbox_, work_, archive_, archive2023_, archive2024_, cafe_, strasse_, otherAccount_;
};

TEST_F(FolderChecks, CreateRefusesSiblingsEqualUnderCaseFoldingAndCanonicalEquivalence)
{
    using enum FolderError::Case;
    const auto create = [&](std::string name, std::optional<Mailbox> parent = std::nullopt) {
        // Copies the name and the parent into the returned function, because both parameters are
        // gone by the time refusal calls it.
        return [=, this] { FolderRules::checkCreate(store_, 1, AccountKind::imap, name, parent); };
    };
    EXPECT_EQ(refusal(create("work")), duplicate);
    EXPECT_EQ(refusal(create("  WORK ")), duplicate);
    EXPECT_EQ(refusal(create("caf\u00e9")), duplicate);  // precomposed against the stored decomposed name
    EXPECT_EQ(refusal(create("CAFE\u0301")), duplicate);
    EXPECT_EQ(refusal(create("STRASSE")), duplicate);  // full folding: ß is ss
    EXPECT_EQ(refusal(create("inbox")), duplicate);    // system folders count as siblings
    EXPECT_EQ(refusal(create("2023", archive_)), duplicate);

    // Names have to differ among siblings only. "Work" is free inside Archive, "2023" is free at
    // the top level, and "Elsewhere" belongs to the other account.
    EXPECT_EQ(FolderRules::checkCreate(store_, 1, AccountKind::imap, "Work", archive_), "Work");
    EXPECT_EQ(FolderRules::checkCreate(store_, 1, AccountKind::imap, "2023", std::nullopt), "2023");
    EXPECT_EQ(FolderRules::checkCreate(store_, 1, AccountKind::imap, " elsewhere ", std::nullopt), "elsewhere");
    EXPECT_EQ(FolderRules::checkCreate(store_, 1, AccountKind::imap, "Caf\u00e9s", std::nullopt), "Caf\u00e9s");
}

TEST_F(FolderChecks, SiblingPathsIgnoreEmptyLevelsButMatchParentsExactly)
{
    // "Loose/" counts as the top-level folder "Loose", and "Archive//2025" as a child of Archive.
    // The remote id "Deep" shows that the path decides where a folder sits.
    add(1, "Loose/", "Loose/");
    add(1, "Deep", "Archive//2025");
    EXPECT_EQ(refusal([&] { FolderRules::checkCreate(store_, 1, AccountKind::imap, "loose", std::nullopt); }),
        FolderError::Case::duplicate);
    EXPECT_EQ(refusal([&] { FolderRules::checkCreate(store_, 1, AccountKind::imap, "2025", archive_); }),
        FolderError::Case::duplicate);
    // The parent path is compared as it is, letter case included.
    const Mailbox lowerArchive = mailbox(archive_.id.value(), 1, "archive", "archive");
    // With the parent spelt "archive" no stored path lies below it, so "2023" passes even though
    // Archive/2023 exists and the parent's id is that of Archive.
    EXPECT_EQ(FolderRules::checkCreate(store_, 1, AccountKind::imap, "2023", lowerArchive), "2023");
}

TEST_F(FolderChecks, CreateChecksTheParentAfterTheName)
{
    using enum FolderError::Case;
    const Mailbox allMail = add(2, "ALL", "All Mail");
    const Mailbox category = add(1, "category:Blue", "Blue");
    const Mailbox gmailInbox = add(2, "INBOX-2", "Inbox", MailboxRole::inbox);

    const auto create = [this](std::int64_t accountId, AccountKind kind, std::string name, Mailbox parent) {
        return [=, this] { FolderRules::checkCreate(store_, accountId, kind, name, parent); };
    };
    // Both arguments are wrong here: the name is a slash once trimmed, and the parent belongs to
    // another account. The name is reported first.
    EXPECT_EQ(refusal(create(1, AccountKind::imap, " / ", otherAccount_)), invalidName);
    EXPECT_EQ(refusal(create(1, AccountKind::imap, "New", otherAccount_)), invalidParent);
    EXPECT_EQ(refusal(create(1, AccountKind::imap, "New", category)), invalidParent);
    EXPECT_EQ(refusal(create(2, AccountKind::gmail, "New", allMail)), invalidParent);
    // The same role is accepted as a parent in the loop below for the other kinds. The kind comes
    // from the argument: account 1 is stored as imap but is checked as icloud and graph too.
    EXPECT_EQ(refusal(create(2, AccountKind::gmail, "New", gmailInbox)), invalidParent);

    for (AccountKind kind : {AccountKind::imap, AccountKind::icloud, AccountKind::graph}) {
        EXPECT_EQ(FolderRules::checkCreate(store_, 1, kind, "Receipts", inbox_), "Receipts");
    }
    EXPECT_EQ(FolderRules::checkCreate(store_, 2, AccountKind::gmail, "Sub", otherAccount_), "Sub");
}

TEST_F(FolderChecks, RenameLeavesTheFolderItselfOut)
{
    using enum FolderError::Case;
    // "WORK" equals the folder's own name under case folding, so it passes only because the folder
    // is left out of its siblings.
    EXPECT_EQ(FolderRules::checkRename(store_, work_, "WORK"), "WORK");
    // The siblings are those inside Archive, so the top-level "Work" does not clash.
    EXPECT_EQ(FolderRules::checkRename(store_, archive2023_, "Work"), "Work");
    EXPECT_EQ(refusal([&] { FolderRules::checkRename(store_, work_, "archive"); }), duplicate);
    EXPECT_EQ(refusal([&] { FolderRules::checkRename(store_, archive2023_, "2024"); }), duplicate);
    EXPECT_EQ(refusal([&] { FolderRules::checkRename(store_, work_, "a\u200Bb"); }), invalidName);
    // The empty name would be refused as well, but whether the folder may be managed at all is
    // decided first.
    EXPECT_EQ(refusal([&] { FolderRules::checkRename(store_, inbox_, ""); }), notManageable);
}

TEST_F(FolderChecks, MoveRefusesCyclesAndClashesAndSkipsTheLookupWhenStaying)
{
    using enum FolderError::Case;
    // Returns the check without running it. The tests either give it to refusal or call it at once
    // with the second pair of parentheses.
    const auto move = [this](Mailbox folder, std::optional<Mailbox> to) {
        return [this, folder, to] { FolderRules::checkMove(store_, folder, AccountKind::imap, to); };
    };
    const Mailbox archiveWork = add(1, "Archive/work", "Archive/work");
    const Mailbox archiveWorkOld = add(1, "Archive/work/Old", "Archive/work/Old");
    const Mailbox workshop = add(1, "Workshop", "Workshop");

    // A folder can go neither into itself nor into a folder at any depth below it;
    // Archive/work/Old is two levels down.
    EXPECT_EQ(refusal(move(archive_, archive_)), invalidParent);
    EXPECT_EQ(refusal(move(archive_, archiveWorkOld)), invalidParent);
    EXPECT_EQ(refusal(move(work_, otherAccount_)), invalidParent);
    EXPECT_EQ(refusal(move(work_, archive_)), duplicate);  // 'work' already sits there
    // No parent means the top level, where "Work" equals "work" under case folding.
    EXPECT_EQ(refusal(move(archiveWork, std::nullopt)), duplicate);
    EXPECT_EQ(refusal(move(inbox_, archive_)), notManageable);

    EXPECT_NO_THROW(move(work_, workshop)());  // 'Workshop' is not inside 'Work'
    EXPECT_NO_THROW(move(workshop, work_)());
    EXPECT_NO_THROW(move(archive2023_, inbox_)());

    // Staying under the same parent passes even beside a clash the store already holds.
    add(1, "WORK", "WORK");
    // Work is already at the top level, so the clash with "WORK" is not looked for. Checking it
    // would refuse a move that changes nothing.
    EXPECT_NO_THROW(move(work_, std::nullopt)());
    EXPECT_NO_THROW(move(archiveWork, archive_)());
}

// With the table gone, the sibling lookup fails inside SQLite. Names, folders and the new parent
// are valid, so each check gets as far as that lookup, and its error must arrive as a
// DatabaseError and not be turned into a FolderError.
TEST_F(FolderChecks, DatabaseErrorsPassThroughUnchanged)
{
    store_.database()->writer().write([](Connection& db) { db.execute("DROP TABLE mailbox"); });
    EXPECT_THROW(FolderRules::checkCreate(store_, 1, AccountKind::imap, "New", std::nullopt), DatabaseError);
    EXPECT_THROW(FolderRules::checkRename(store_, work_, "New"), DatabaseError);
    EXPECT_THROW(FolderRules::checkMove(store_, work_, AccountKind::imap, archive_), DatabaseError);
}

}  // namespace
}  // namespace corvane
