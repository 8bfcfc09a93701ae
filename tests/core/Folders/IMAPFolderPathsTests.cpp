/*
 * Tests how IMAP folder paths are put together from a server's folder list: finding the delimiter
 * and the personal prefix, then building the path for a new, renamed or moved folder. New names
 * are encoded in IMAP's modified UTF-7, while parts that already come from the server are carried
 * over as they are.
 */
#include "Folders/IMAPFolderPaths.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace corvane {
namespace {

IMAPFolder folder(std::string path, std::optional<std::string> delimiter, MailboxRole role = MailboxRole::custom)
{
    return IMAPFolder{std::move(path), std::move(delimiter), role, true};
}

const std::vector<IMAPFolder> dovecotStyle = {
    folder("INBOX", ".", MailboxRole::inbox),
    folder("INBOX.Sent", ".", MailboxRole::sent),
    folder("INBOX.Work", "."),
};

TEST(IMAPFolderPaths, PersonalPrefixOnlyWhenEveryFolderIsUnderInbox)
{
    EXPECT_EQ(IMAPFolderPaths::personalPrefix(dovecotStyle, "."), "INBOX.");
    EXPECT_EQ(IMAPFolderPaths::childPath(std::nullopt, "Projects", ".", dovecotStyle), "INBOX.Projects");

    // One folder outside INBOX is enough to drop the prefix, and new top-level folders then get a
    // bare name.
    auto withArchive = dovecotStyle;
    withArchive.push_back(folder("Archive", "."));
    EXPECT_EQ(IMAPFolderPaths::personalPrefix(withArchive, "."), "");
    EXPECT_EQ(IMAPFolderPaths::childPath(std::nullopt, "Projects", ".", withArchive), "Projects");

    // The server's own spelling is kept; "inbox" in any ASCII case is set aside.
    const std::vector<IMAPFolder> mixedCase = {folder("inbox", "."), folder("Inbox.Sent", ".")};
    EXPECT_EQ(IMAPFolderPaths::personalPrefix(mixedCase, "."), "Inbox.");

    // An inbox on its own, or an empty list, says nothing about where other folders live, so there
    // is no prefix.
    EXPECT_EQ(IMAPFolderPaths::personalPrefix({folder("INBOX", "/", MailboxRole::inbox)}, "/"), "");
    EXPECT_EQ(IMAPFolderPaths::personalPrefix({}, "/"), "");
    // "INBOXES" is not under "INBOX.".
    EXPECT_EQ(IMAPFolderPaths::personalPrefix({folder("INBOX", "."), folder("INBOXES", ".")}, "."), "");
}

TEST(IMAPFolderPaths, DelimiterFallsBackFromFolderToInboxToAnyToSlash)
{
    const std::vector<IMAPFolder> folders = {
        folder("Notes", std::nullopt),
        folder("Lists", ""),
        folder("Other", ":"),
        folder("INBOX", ".", MailboxRole::inbox),
        folder("Shared", "/"),
    };
    EXPECT_EQ(IMAPFolderPaths::delimiter("Shared", folders), "/");
    // A missing and an empty delimiter both count as none. The inbox's "." is then used, although
    // "Other" with ":" stands earlier in the list.
    EXPECT_EQ(IMAPFolderPaths::delimiter("Notes", folders), ".");
    EXPECT_EQ(IMAPFolderPaths::delimiter("Lists", folders), ".");
    EXPECT_EQ(IMAPFolderPaths::delimiter("Missing", folders), ".");
    EXPECT_EQ(IMAPFolderPaths::delimiter(std::nullopt, folders), ".");

    // An inbox without a delimiter passes on to the first folder in list order that has one.
    const std::vector<IMAPFolder> inboxWithout = {
        folder("Lists", ""),
        folder("INBOX", std::nullopt, MailboxRole::inbox),
        folder("A", ":"),
        folder("B", "."),
    };
    EXPECT_EQ(IMAPFolderPaths::delimiter(std::nullopt, inboxWithout), ":");

    EXPECT_EQ(IMAPFolderPaths::delimiter(std::nullopt, {folder("INBOX", std::nullopt, MailboxRole::inbox)}), "/");
    EXPECT_EQ(IMAPFolderPaths::delimiter("x", {}), "/");
}

TEST(IMAPFolderPaths, ChildPathEncodesTheNameUnderTheParent)
{
    // The letter U+00FC becomes "&APw-", and a literal "&" becomes "&-", since "&" opens an
    // encoded run.
    EXPECT_EQ(IMAPFolderPaths::childPath("INBOX.Work", "Entw\u00fcrfe", ".", dovecotStyle), "INBOX.Work.Entw&APw-rfe");
    EXPECT_EQ(IMAPFolderPaths::childPath(std::nullopt, "a&b", ".", dovecotStyle), "INBOX.a&-b");
}

TEST(IMAPFolderPaths, RenameReplacesOnlyTheLastLevel)
{
    EXPECT_EQ(IMAPFolderPaths::renamed("INBOX.Work.Old", "New", "."), "INBOX.Work.New");
    EXPECT_EQ(IMAPFolderPaths::renamed("Work", "\u00dcber", "/"), "&ANw-ber");
    // Empty levels are kept, and levels above stay in their server form.
    EXPECT_EQ(IMAPFolderPaths::renamed("&U,BTFw-//Old", "New", "/"), "&U,BTFw-//New");
    // After the trailing delimiter the last level is empty, so the new name fills it and "B"
    // stays.
    EXPECT_EQ(IMAPFolderPaths::renamed("A.B.", "C", "."), "A.B.C");
}

TEST(IMAPFolderPaths, MoveCarriesTheServerFormLeaf)
{
    EXPECT_EQ(IMAPFolderPaths::moved("INBOX.A.B", "INBOX.C", ".", dovecotStyle), "INBOX.C.B");
    // Without a parent the folder goes to the top level, which in this list lies under the prefix
    // "INBOX.". With the empty list further down there is no prefix, and the leaf stands alone.
    EXPECT_EQ(IMAPFolderPaths::moved("INBOX.A.B", std::nullopt, ".", dovecotStyle), "INBOX.B");
    // Not encoded a second time.
    EXPECT_EQ(IMAPFolderPaths::moved("A/&ANw-ber", "B", "/", {}), "B/&ANw-ber");
    EXPECT_EQ(IMAPFolderPaths::moved("A/&ANw-ber", std::nullopt, "/", {}), "&ANw-ber");
}

}  // namespace
}  // namespace corvane
