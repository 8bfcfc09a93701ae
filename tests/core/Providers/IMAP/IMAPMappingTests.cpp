/*
 * Pins how remote ids and folder names from an IMAP server map to stored values. Remote ids have
 * the form uidValidity:uid:path and are checked in both directions. Folder names are turned into
 * roles, and folder lists into Mailbox rows for one account. The tests share no state.
 */
#include "Providers/IMAP/IMAPMapping.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corvane {
namespace {

using IMAPMapping::ParsedRemoteId;

// Only the first two colons separate, so "5:7:a:b" gives uidValidity 5, uid 7 and the path "a:b".
// The path may be empty, but both numbers must be there.
TEST(IMAPMappingRemoteId, ParsesThreePiecesWithThePathTakenWhole)
{
    struct Row {
        std::string remoteId;
        std::optional<ParsedRemoteId> parsed;
    };
    // Numbers are ASCII digits that fit 32 bits: 4294967295 is taken, and 4294967296 is refused
    // instead of wrapping to 0. Signs, spaces and a hex prefix are refused, but leading zeros are
    // allowed, so "007:08:p" reads as 7 and 8.
    const std::vector<Row> rows = {
        {"1:42:INBOX.Work", ParsedRemoteId{"INBOX.Work", 1, 42}}, {"5:7:", ParsedRemoteId{"", 5, 7}},
        {"5:7:a:b", ParsedRemoteId{"a:b", 5, 7}}, {"0:0:x", ParsedRemoteId{"x", 0, 0}},
        {"4294967295:4294967295:p", ParsedRemoteId{"p", UINT32_MAX, UINT32_MAX}},
        {"007:08:p", ParsedRemoteId{"p", 7, 8}}, {"5:7", std::nullopt}, {"5", std::nullopt}, {"", std::nullopt},
        {"5::x", std::nullopt}, {":7:x", std::nullopt}, {"::", std::nullopt}, {"x:7:p", std::nullopt},
        {"5:7x:p", std::nullopt}, {"4294967296:1:p", std::nullopt}, {"1:4294967296:p", std::nullopt},
        {"99999999999999999999:1:p", std::nullopt}, {"+5:7:p", std::nullopt}, {"-0:7:p", std::nullopt},
        {" 5:7:p", std::nullopt}, {"5: 7:p", std::nullopt}, {"0x5:7:p", std::nullopt},
        {"\xd9\xa5:7:p", std::nullopt},  // ARABIC-INDIC DIGIT FIVE is no decimal digit here
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.remoteId);
        EXPECT_EQ(IMAPMapping::parse(row.remoteId), row.parsed);
    }
}

TEST(IMAPMappingRemoteId, RemoteIdRoundTripsThroughParse)
{
    EXPECT_EQ(IMAPMapping::remoteId("INBOX.Work", 1, 42), "1:42:INBOX.Work");
    EXPECT_EQ(IMAPMapping::remoteId("", 0, 0), "0:0:");

    // A path of ":" becomes "1:2::" and must come back as ":". 3857529045 lies above the signed
    // 32-bit maximum, so a signed conversion on the way would show.
    const std::vector<ParsedRemoteId> values = {
        {"INBOX", 1, 1},
        {"", 0, 0},
        {"Work:2024:Q1", 3857529045u, 12},
        {":", 1, 2},
        {"::leading", 7, 8},
        {"&U,BTFw-/Sub", 17, 99},
        {"INBOX.Sent", UINT32_MAX, UINT32_MAX},
    };
    for (const auto& value : values) {
        SCOPED_TRACE(value.path);
        const std::string id = IMAPMapping::remoteId(value.path, value.uidValidity, value.uid);
        EXPECT_EQ(IMAPMapping::parse(id), value);
    }
}

TEST(IMAPMappingRoles, GuessesTheRoleFromTheLastLevel)
{
    // Case is ignored beyond ASCII too. An inbox is recognised only as the whole name, so
    // "Archive/Inbox" and "INBOX." stay custom, whereas "Trash/" is still trash despite its
    // trailing separator.
    const std::vector<std::pair<std::string, MailboxRole>> cases = {
        {"INBOX", MailboxRole::inbox},
        {"inbox", MailboxRole::inbox},
        {"Archive/Inbox", MailboxRole::custom},
        {"INBOX.", MailboxRole::custom},
        {"[Gmail]/Sent Mail", MailboxRole::sent},
        {"[Gmail]/All Mail", MailboxRole::archive},
        {"INBOX.Junk", MailboxRole::spam},
        {"Papierkorb", MailboxRole::trash},
        {"INBOX/Skickade objekt", MailboxRole::sent},
        {"Entw\u00fcrfe", MailboxRole::drafts},
        {"ENTW\u00dcRFE", MailboxRole::drafts},
        {"Entwu\u0308rfe", MailboxRole::drafts},  // decomposed, as some clients create it
        {"SKR\u00c4PPOST", MailboxRole::spam},
        {"Envoy\u00e9s", MailboxRole::sent},
        {"Trash/", MailboxRole::trash},
        {"Trash/Old", MailboxRole::custom},
        {"", MailboxRole::custom},
        {"./", MailboxRole::custom},
        {"Notes", MailboxRole::custom},
    };
    for (const auto& [name, role] : cases) {
        EXPECT_EQ(IMAPMapping::roleFromName(name), role) << name;
    }
}

IMAPFolder folder(std::string path, std::optional<std::string> delimiter, MailboxRole role = MailboxRole::custom,
    bool isSelectable = true)
{
    return IMAPFolder{std::move(path), std::move(delimiter), role, isSelectable};
}

TEST(IMAPMappingMailboxes, BuildsOneRowPerSelectableFolder)
{
    // The unselectable INBOX.Shared yields no row. Two folders claim the sent role; the first
    // keeps it and INBOX.Old Sent is expected without it.
    const auto rows = IMAPMapping::mailboxes(
        {
            folder("INBOX", ".", MailboxRole::inbox),
            folder("INBOX.Work", "."),
            folder("INBOX.Sent", ".", MailboxRole::sent),
            folder("INBOX.Old Sent", ".", MailboxRole::sent),
            folder("INBOX.Shared", ".", MailboxRole::custom, false),
            folder("INBOX.Entw&APw-rfe.&U,BTFw-", "."),
            folder("Lists/Linux", "/"),
            folder("Flat", std::nullopt),
        },
        9);

    // The remote path stays as the server wrote it, while the names for display are decoded from
    // modified UTF-7, where "&APw-" is U+00FC. The display path drops a leading INBOX level and
    // joins the rest with "/", whatever the server's delimiter.
    const std::vector<Mailbox> expected = {
        Mailbox(std::nullopt, 9, "INBOX", "Inbox", "INBOX", MailboxRole::inbox),
        Mailbox(std::nullopt, 9, "INBOX.Work", "Work", "Work"),
        Mailbox(std::nullopt, 9, "INBOX.Sent", "Sent", "Sent", MailboxRole::sent),
        Mailbox(std::nullopt, 9, "INBOX.Old Sent", "Old Sent", "Old Sent"),
        Mailbox(std::nullopt, 9, "INBOX.Entw&APw-rfe.&U,BTFw-", "\u53f0\u5317", "Entw\u00fcrfe/\u53f0\u5317"),
        Mailbox(std::nullopt, 9, "Lists/Linux", "Linux", "Lists/Linux"),
        Mailbox(std::nullopt, 9, "Flat", "Flat", "Flat"),
    };
    EXPECT_EQ(rows, expected);
}

}  // namespace
}  // namespace corvane
