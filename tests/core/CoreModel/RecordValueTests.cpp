/*
 * Checks small rules of the plain record types: which defaults a constructor fills in, which text
 * is shown for a sender, and what equality takes into account. The records are built in memory and
 * need no database. A recurring point is that an absent optional and an empty string are different
 * values.
 */
#include "CoreModel/EmailAddress.h"
#include "CoreModel/Mailbox.h"
#include "CoreModel/Message.h"

#include <gtest/gtest.h>

#include <chrono>

namespace corvane {
namespace {

using namespace std::chrono_literals;

TEST(Mailbox, AnAbsentPathBecomesTheNameButAnEmptyPathStaysEmpty)
{
    const Mailbox withoutPath(std::nullopt, 1, "remote-7", "Receipts");
    EXPECT_EQ(withoutPath.path, "Receipts");

    // The explicit std::string() makes the optional hold a value, so the fallback to the name does
    // not apply.
    const Mailbox emptyPath(std::nullopt, 1, "remote-7", "Receipts", std::string());
    EXPECT_EQ(emptyPath.path, "");

    // The numbers all differ, so a mixed-up positional argument shows in the checks. The remote id
    // and the path differ in case, which proves that the path is not taken from the remote id.
    const Mailbox nested(
        5, 1, "INBOX/Receipts", "Receipts", "Inbox/Receipts", MailboxRole::archive, true, 4, true, 2, 9, 3);
    EXPECT_EQ(nested.path, "Inbox/Receipts");
    EXPECT_EQ(nested.id, 5);
    EXPECT_EQ(nested.role, MailboxRole::archive);
    EXPECT_TRUE(nested.isLabel);
    EXPECT_EQ(nested.parentId, 4);
    EXPECT_TRUE(nested.isFavorite);
    EXPECT_EQ(nested.unreadCount, 2);
    EXPECT_EQ(nested.totalCount, 9);
    EXPECT_EQ(nested.sortOrder, 3);
}

// Only an absent or empty name falls back to the address. A single space counts as a name, since
// nothing is trimmed.
TEST(Message, SenderDisplayPrefersANonEmptyNameAsItIs)
{
    struct Case {
        std::optional<std::string> fromName;
        std::string expected;
    };
    const std::vector<Case> cases{
        {"Ada Lovelace", "Ada Lovelace"},
        {std::nullopt, "ada@example.org"},
        {"", "ada@example.org"},
        {" ", " "},
    };
    for (const auto& c : cases) {
        Message message;
        message.fromName = c.fromName;
        message.fromAddr = "ada@example.org";
        EXPECT_EQ(message.senderDisplay(), c.expected);
    }
}

// Each copy changes one thing from the same base, so an inequality can have no other cause.
// Swapping two recipients is enough, because vectors compare element by element.
TEST(Message, EqualityCoversEveryFieldAndTheOrderOfLists)
{
    Message message;
    message.remoteId = "1:2:INBOX";
    message.to = {{.name = "A", .address = "a@example.org"}, {.name = std::nullopt, .address = "b@example.org"}};
    message.date = std::chrono::system_clock::time_point(1'740'820'530'250ms);

    Message indexed = message;
    indexed.indexedAt = message.date;
    EXPECT_NE(message, indexed);

    Message reordered = message;
    std::swap(reordered.to[0], reordered.to[1]);
    EXPECT_NE(message, reordered);

    Message htmlOnly = message;
    htmlOnly.htmlBlob = std::string(64, 'a');
    EXPECT_NE(message, htmlOnly);

    EXPECT_EQ(message, Message(message));
}

TEST(EmailAddress, AnAbsentNameDiffersFromAnEmptyOne)
{
    EXPECT_NE((EmailAddress{.name = std::nullopt, .address = "a@example.org"}),
        (EmailAddress{.name = "", .address = "a@example.org"}));
    // Addresses compare exactly, case included; code that wants to ignore case has to fold it
    // first.
    EXPECT_NE((EmailAddress{.name = std::nullopt, .address = "a@example.org"}),
        (EmailAddress{.name = std::nullopt, .address = "A@example.org"}));
}

}  // namespace
}  // namespace corvane
