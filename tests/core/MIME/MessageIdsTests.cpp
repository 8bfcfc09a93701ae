// Message ids as they come from mailers: bracketed, folded, with comments beside them, or bare.
#include "MIME/MessageIds.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace corvane {
namespace {

TEST(MessageIdsTest, ReadsEveryIdOfAHeaderValue)
{
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"<a@x> <b@y>", {"<a@x>", "<b@y>"}},
        {"<a@x><b@y>", {"<a@x>", "<b@y>"}},
        // Folded the way Outlook folds a long header, and with CFWS around the id.
        {"\r\n <a@x>", {"<a@x>"}},
        {"<a@x>\r\n\t<b@y>\r\n", {"<a@x>", "<b@y>"}},
        {" (sent by a mailer) <a@x> (comment (nested) <c@z>) ", {"<a@x>"}},
        {"\"Bo's note <q@z>\" <a@x>", {"<a@x>"}},
        {"<a@\r\n x>", {"<a@x>"}},
        {"<<a@x>>", {"<a@x>"}},
        {"<stray <a@x>", {"<a@x>"}},
        {"> <a@x> > <a@x>", {"<a@x>", "<a@x>"}},
        // Written without brackets.
        {"a@x", {"<a@x>"}},
        {" a@x (old mailer)", {"<a@x>"}},
        {"<a@x", {}},
        {"<>", {}},
        {"", {}},
        {" (only a comment) ", {}},
    };
    for (const auto& [value, ids] : cases) {
        EXPECT_EQ(MessageIds::all(value), ids) << value;
    }
}

TEST(MessageIdsTest, FirstAndReferencesGiveNothingForAValueWithoutIds)
{
    EXPECT_EQ(MessageIds::first("\r\n <a@x> <b@y>"), "<a@x>");
    EXPECT_EQ(MessageIds::first(" \r\n "), std::nullopt);
    EXPECT_EQ(MessageIds::references("<a@x>\r\n <b@y>  (c)\t<c@z>"), "<a@x> <b@y> <c@z>");
    EXPECT_EQ(MessageIds::references("(nothing)"), std::nullopt);
}

}  // namespace
}  // namespace corvane
