// Replying from the application model against a private Dovecot with its submission service and
// an SMTP sink, on the real clock: a reply goes out once after its undo window, threaded, filed
// in Sent, its parent answered; a reply withdrawn inside the window never leaves.
#include "ComposeServersTest.h"
#include "Compose/DraftStore.h"
#include "Compose/SendStore.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace corvane {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::Not;

class ComposeE2ETest : public testing::ComposeServersTest { };

TEST_F(ComposeE2ETest, AReplyGoesOutOnceAfterItsWindowAndAWithdrawnOneNever)
{
    ASSERT_TRUE(testing::processEventsUntil([&] { return messageId("offert") && messageId("faktura"); }, 30s));
    const std::int64_t parent = *messageId("offert");

    const std::optional<std::int64_t> reply = newReply(parent);
    ASSERT_TRUE(reply);
    const Draft draft = *DraftStore(*store).draft(*reply);
    EXPECT_EQ(draft.subject, "Re: offert");
    EXPECT_EQ(draft.to, (std::vector<EmailAddress>{{"Bo Berg", "bo@example.org"}}));
    EXPECT_EQ(draft.inReplyTo, "<offert@example.org>");
    EXPECT_THAT(draft.bodyText, HasSubstr(" wrote:\n\nHej Anna, offert."));

    send(*reply, 1.0);
    // Inside the window nothing has left.
    EXPECT_TRUE(servers->sink().messages().empty());
    ASSERT_TRUE(testing::processEventsUntil([&] { return !servers->sink().messages().empty(); }, 30s));
    ASSERT_TRUE(testing::processEventsUntil([&] { return !DraftStore(*store).draft(*reply); }, 30s));
    EXPECT_TRUE(testing::processEventsUntil([&] { return model->pendingSends().entries().empty(); }, 10s));

    const auto received = servers->sink().messages();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].recipients, std::vector<std::string>{"bo@example.org"});
    EXPECT_THAT(received[0].content, HasSubstr("\r\nSubject: Re: offert\r\n"));
    EXPECT_THAT(received[0].content, HasSubstr("\r\nIn-Reply-To: <offert@example.org>\r\n"));
    EXPECT_THAT(received[0].content, HasSubstr("\r\nReferences: <offert@example.org>\r\n"));
    EXPECT_THAT(serverFetch("hdr", "Sent"), HasSubstr("In-Reply-To: <offert@example.org>"));
    EXPECT_THAT(serverFetch("flags hdr.message-id", "INBOX"), HasSubstr("\\Answered"));

    // The second reply is withdrawn inside its window: it never reaches the sink and is a draft
    // being written again.
    const std::int64_t second = *messageId("faktura");
    const std::optional<std::int64_t> withdrawn = newReply(second);
    ASSERT_TRUE(withdrawn);
    const PendingSend undoable = send(*withdrawn, 1.0);
    std::optional<std::optional<std::int64_t>> undone;
    model->pendingSends().undoSend(undoable, nullptr, [&](std::optional<std::int64_t> id) { undone = id; });
    ASSERT_TRUE(testing::processEventsUntil([&] { return undone.has_value(); }, 10s));
    EXPECT_EQ(*undone, withdrawn);
    EXPECT_TRUE(model->pendingSends().entries().empty());

    // Well past its window and the queue's next pass.
    testing::processEventsUntil([] { return false; }, 3s);
    EXPECT_EQ(servers->sink().messages().size(), 1u);
    const std::optional<Draft> back = DraftStore(*store).draft(*withdrawn);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->state, Draft::State::editing);
    EXPECT_EQ(DraftStore(*store).openDrafts().size(), 1u);
    EXPECT_THAT(serverFetch("hdr", "Sent"), Not(HasSubstr("Re: faktura")));
}

}  // namespace
}  // namespace corvane
