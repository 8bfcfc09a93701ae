/*
 * Feeds raw server bytes to the response watch and checks what it refuses and what it remembers.
 * The first test covers the limits on literals, lines, nesting and whole responses, also when the
 * input arrives in pieces. The second covers the tagged status, the response code and BYE, where
 * beginCommand must be called before each command so that nothing from the last one remains.
 */
#include "Providers/IMAP/IMAPResponseWatch.h"

#include <gtest/gtest.h>

#include <string>

namespace corvane {
namespace {

// The limits are tiny so that each can be crossed with a short string.
IMAPResponseWatch small()
{
    return IMAPResponseWatch(
        IMAPResponseLimits{.maximumLiteral = 100, .maximumLine = 50, .maximumResponse = 300, .maximumNesting = 4});
}

TEST(IMAPResponseWatchTest, RefusesLiteralsAndLinesBeyondTheLimits)
{
    struct Case {
        const char* name;
        std::string input;
        bool accepted;
    };
    // Where a refused row has no line end, the refusal must come before the line is complete. A
    // literal doesn't reset the nesting: three lists open before {3} and two after it make five,
    // above the limit of 4. Each round with a 90-byte literal is 102 bytes, so two make 204 and
    // pass, while three make 306 and exceed 300, although the literals alone are only 270.
    const std::vector<Case> cases{
        {"small literal", "* 1 FETCH (BODY[] {5}\r\nabcde)\r\n", true},
        {"literal at the limit", "* 1 FETCH (BODY[] {100}\r\n" + std::string(100, 'x') + ")\r\n", true},
        {"literal count too large", "* 1 FETCH (BODY[] {101}\r\n", false},
        {"gigabytes", "* 1 FETCH (BODY[] {99999999999999999999}\r\n", false},
        // Literal bytes do not count against the line, and braces inside them mean nothing.
        {"braces in a literal", "* 1 FETCH (BODY[] {30}\r\n{9999}\r\n" + std::string(22, 'y') + ")\r\n", true},
        {"braces in a quoted string", "* OK \"{9999}\r\n", true},
        {"long line", "* OK " + std::string(60, 'a'), false},
        {"many short lines", std::string(40, 'a') + "\r\n" + std::string(40, 'b') + "\r\n", true},
        {"lists at the nesting limit", "* 1 FETCH (((()))) ((()))\r\n", true},
        {"lists beyond the nesting limit", "* 1 FETCH ((((()))))\r\n", false},
        {"parentheses quoted or in a literal", "* 1 FETCH (\"((((((\" {6}\r\n((((((\"\r\n", true},
        {"lists stay open across a literal", "* 1 FETCH ((({3}\r\nabc ((", false},
        {"each line starts anew", "* ((((\r\n* ((((\r\n", true},
        {"more closed than opened", "* OK ))))))) ((((\r\n", true},
        {"literals within the response limit", "* 1 {90}\r\n" + std::string(90, 'x') + "\r\n* 2 {90}\r\n"
                + std::string(90, 'x') + "\r\n", true},
        {"literals beyond the response limit", "* 1 {90}\r\n" + std::string(90, 'x') + "\r\n* 2 {90}\r\n"
                + std::string(90, 'x') + "\r\n* 3 {90}\r\n" + std::string(90, 'x') + "\r\n", false},
    };
    for (const Case& test : cases) {
        // A fresh watch for each row, because counts and open lists carry over between calls.
        IMAPResponseWatch watch = small();
        EXPECT_EQ(watch.accept(test.input), test.accepted) << test.name;
    }
    // Split anywhere, the same.
    IMAPResponseWatch watch = small();
    const std::string input = "* 1 FETCH (BODY[] {101}\r\n";
    bool accepted = true;
    // Byte by byte, the count in the braces has to be gathered across calls. After the first
    // refusal the && stops feeding the watch.
    for (char c : input) {
        accepted = accepted && watch.accept(std::string(1, c));
    }
    EXPECT_FALSE(accepted);

    // The response limit counts from the command that was sent.
    IMAPResponseWatch counting = small();
    const std::string response = "* 1 {90}\r\n" + std::string(90, 'x') + "\r\n* 2 {90}\r\n" + std::string(90, 'x') + "\r\n";
    EXPECT_TRUE(counting.accept(response));
    // The response is 204 bytes. Starting a command resets the count, so the second one passes,
    // and the third brings the total to 408 and is refused.
    counting.beginCommand();
    EXPECT_TRUE(counting.accept(response));
    EXPECT_FALSE(counting.accept(response));
}

TEST(IMAPResponseWatchTest, NotesTheTaggedStatusItsCodeAndBye)
{
    IMAPResponseWatch watch;
    watch.beginCommand();
    ASSERT_TRUE(watch.accept("* CAPABILITY IMAP4rev1\r\n3 NO [AUTHENTICATIONFAILED] Authentication failed.\r\n"));
    EXPECT_EQ(watch.lastTaggedStatus(), IMAPResponseWatch::Status::no);
    EXPECT_EQ(watch.lastResponseCode(), "AUTHENTICATIONFAILED");
    EXPECT_FALSE(watch.sawBye());

    watch.beginCommand();
    EXPECT_EQ(watch.lastTaggedStatus(), IMAPResponseWatch::Status::none);
    // The status word matches in lower case too, and a status without brackets leaves no response
    // code behind.
    ASSERT_TRUE(watch.accept("4 bad command unknown\r\n* BYE going\r\n"));
    EXPECT_EQ(watch.lastTaggedStatus(), IMAPResponseWatch::Status::bad);
    EXPECT_FALSE(watch.lastResponseCode());
    EXPECT_TRUE(watch.sawBye());

    // A tagged-looking line inside a literal is message content, not a status.
    watch.beginCommand();
    // The 12 literal bytes run from "5 NO" through the closing parenthesis, so the next real line
    // is the tagged OK.
    ASSERT_TRUE(watch.accept("* 1 FETCH (BODY[] {12}\r\n5 NO nope\r\n)\r\n5 OK done\r\n"));
    EXPECT_EQ(watch.lastTaggedStatus(), IMAPResponseWatch::Status::ok);
}

}  // namespace
}  // namespace corvane
