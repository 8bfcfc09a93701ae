/*
 * Checks the short label errorCode gives an exception: the case name for mail, Gmail and OAuth
 * errors, with a status and detail for server errors, the type name for other thrown values, and a
 * fixed phrase for null.
 */
#include "Sync/ErrorCode.h"

#include "Auth/OAuthError.h"
#include "Database/DatabaseError.h"
#include "Providers/Gmail/GmailError.h"
#include "Providers/MailServerError.h"

#include <gtest/gtest.h>

#include <exception>
#include <optional>
#include <stdexcept>

namespace corvane::testing {
namespace {

TEST(ErrorCodeTest, NamesTheErrorWithoutItsText)
{
    const auto codeOf = [](auto error) { return errorCode(std::make_exception_ptr(error)); };
    // The server's reply text must not reach the label, only the case name.
    EXPECT_EQ(codeOf(MailServerError::rejected("550 secret reason")), "rejected");
    EXPECT_EQ(codeOf(MailServerError::wrongPassword()), "wrongPassword");
    EXPECT_EQ(codeOf(GmailError::server(503, std::nullopt)), "server(status: 503, reason: nil)");
    EXPECT_EQ(codeOf(OAuthError::server(400, "invalid_grant")), "server(status: 400, code: invalid_grant)");
    EXPECT_EQ(codeOf(OAuthError::revoked()), "revoked");
    EXPECT_EQ(codeOf(std::runtime_error("password=hunter2")), "runtime_error");
    EXPECT_EQ(codeOf(42), "int");
    EXPECT_EQ(errorCode(nullptr), "okänt fel");
}

}  // namespace
}  // namespace corvane::testing
