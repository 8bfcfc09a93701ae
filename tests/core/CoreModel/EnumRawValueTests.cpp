/*
 * Checks the mapping between the model enums and their raw strings, in both directions. The typed
 * tests walk the case table of each listed enum and so hold for cases added later, while the plain
 * tests pin chosen strings and orders by hand. Both are needed: a raw string changed in the table
 * would still round-trip, and only a literal can show that it changed.
 */
#include "CoreModel/AIMode.h"
#include "CoreModel/AccountKind.h"
#include "CoreModel/AccountStatus.h"
#include "CoreModel/AuthMethod.h"
#include "CoreModel/BodyState.h"
#include "CoreModel/ContactSource.h"
#include "CoreModel/IdentitySource.h"
#include "CoreModel/MailboxRole.h"
#include "CoreModel/OutboxState.h"
#include "CoreModel/ScreenerDecision.h"
#include "CoreModel/ServerSecurity.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace corvane {
namespace {

// Holds no state; it exists to carry the enum to the tests as TypeParam.
template <class Enum>
class EnumRawValueTest : public ::testing::Test {
};

using ModelEnums = ::testing::Types<AccountKind, AccountStatus, AIMode, IdentitySource, ServerSecurity, AuthMethod,
    MailboxRole, BodyState, ContactSource, OutboxState, ScreenerDecision>;
// Each typed test runs once for each enum in the list, so a new enum is covered by adding it
// there, provided it has an EnumRawValues case table.
TYPED_TEST_SUITE(EnumRawValueTest, ModelEnums);

// Changes ASCII letters only, whatever the locale: undo_window becomes UNDO_WINDOW with the
// underscore kept.
std::string upperCased(std::string_view text)
{
    std::string result(text);
    for (char& c : result) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return result;
}

TYPED_TEST(EnumRawValueTest, EveryCaseRoundTripsThroughItsDistinctLowerCaseRawString)
{
    // Holds views, not copies, so the text toString returns must outlive the loop body. A second
    // insert of equal text reports false, which reveals two cases sharing a string.
    std::set<std::string_view> seen;
    for (const auto& [value, rawValue] : EnumRawValues<TypeParam>::cases) {
        EXPECT_EQ(toString(value), rawValue);
        EXPECT_EQ(enumFromString<TypeParam>(rawValue), value) << rawValue;
        EXPECT_TRUE(seen.insert(toString(value)).second) << "duplicate raw string " << rawValue;
        for (const char c : rawValue) {
            EXPECT_TRUE((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')
                << "raw strings are lower-case ASCII: " << rawValue;
        }
    }
}

TYPED_TEST(EnumRawValueTest, TextThatIsNotExactlyARawStringNamesNoCase)
{
    EXPECT_EQ(enumFromString<TypeParam>(""), std::nullopt);
    for (const auto& [value, rawValue] : EnumRawValues<TypeParam>::cases) {
        const std::string text(rawValue);
        // Differs from the raw string only if that has at least one letter, which the first-letter
        // rule below ensures.
        EXPECT_EQ(enumFromString<TypeParam>(upperCased(text)), std::nullopt) << text;
        EXPECT_EQ(enumFromString<TypeParam>(" " + text), std::nullopt) << text;
        EXPECT_EQ(enumFromString<TypeParam>(text + " "), std::nullopt) << text;
        std::string capitalised = text;  // every raw string starts with a letter
        // For imap this gives Imap. The arithmetic holds only for a lower-case first letter;
        // anything else would turn into an unrelated character.
        capitalised[0] = static_cast<char>(capitalised[0] - 'a' + 'A');
        EXPECT_EQ(enumFromString<TypeParam>(capitalised), std::nullopt) << text;
    }
}

TEST(EnumRawValues, AccountKindAcceptsOnlyTheLowerCaseNames)
{
    EXPECT_EQ(enumFromString<AccountKind>("imap"), AccountKind::imap);
    EXPECT_EQ(enumFromString<AccountKind>("gmail"), AccountKind::gmail);
    EXPECT_EQ(enumFromString<AccountKind>("IMAP"), std::nullopt);
    EXPECT_EQ(enumFromString<AccountKind>("Gmail"), std::nullopt);
}

// The enumerator and its raw string are spelled differently here, so the C++ name must not be
// accepted as text.
TEST(EnumRawValues, UndoWindowIsStoredWithAnUnderscore)
{
    EXPECT_EQ(toString(OutboxState::undoWindow), "undo_window");
    EXPECT_EQ(enumFromString<OutboxState>("undo_window"), OutboxState::undoWindow);
    EXPECT_EQ(enumFromString<OutboxState>("undoWindow"), std::nullopt);
}

// Moving an enumerator in its case table fails here even when its string is unchanged.
TEST(EnumRawValues, AllCasesFollowTheDeclaredOrder)
{
    EXPECT_EQ(std::vector(allCases<MailboxRole>.begin(), allCases<MailboxRole>.end()),
        (std::vector{MailboxRole::inbox, MailboxRole::sent, MailboxRole::drafts, MailboxRole::trash, MailboxRole::spam,
            MailboxRole::archive, MailboxRole::custom}));
    EXPECT_EQ(std::vector(allCases<AccountKind>.begin(), allCases<AccountKind>.end()),
        (std::vector{AccountKind::imap, AccountKind::icloud, AccountKind::gmail, AccountKind::graph}));
    EXPECT_EQ(std::vector(allCases<AccountStatus>.begin(), allCases<AccountStatus>.end()),
        (std::vector{AccountStatus::active, AccountStatus::paused, AccountStatus::error}));
    EXPECT_EQ(std::vector(allCases<AIMode>.begin(), allCases<AIMode>.end()),
        (std::vector{AIMode::off, AIMode::corvane, AIMode::byok}));
}

}  // namespace
}  // namespace corvane
