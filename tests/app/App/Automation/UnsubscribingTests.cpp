// Leaving a mailing list from the model: the one-click POST to a loopback HTTPS server (its test
// root trusted, loopback allowed), the fallback question after a failed POST, the confirmed mail
// and web unsubscribes, and what each leaves in the log and the queue.
#include "App/AppModel.h"
#include "Automation/OneClickUnsubscriber.h"
#include "Automation/UnsubscribeStore.h"
#include "Database/Connection.h"
#include "HttpsStubServer.h"
#include "QtEventLoop.h"
#include "Queue/QueueStore.h"
#include "StartedModel.h"
#include "TestCertificates.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <atomic>

namespace corvane::testing {
namespace {

// Takes a list mail from its stored headers to the end of an unsubscribe, over a real HTTPS
// exchange with a local server. A one-click list is left by a POST at once. Other lists, and one
// whose POST fails, yield a confirmation that the test then confirms or dismisses. The outcome is
// read from the notice, the unsubscribe table, the action queue and the requests the server
// received. The work finishes on the event loop, so the helpers pump it before anything is
// compared.
class UnsubscribingTest : public StartedModel {
protected:
    void SetUp() override
    {
        startModel({.oneClickUnsubscriber = OneClickUnsubscriber::over(std::make_shared<const URLSession>(
                        certificates.authorityFile().string(),
                        OneClickUnsubscriber::policy([](const IPAddress& address) { return !address.isPublic(); })))});
        account = addAccount("me@example.com");
        inbox = addMailbox(account, "INBOX", MailboxRole::inbox);
    }

    // Without the second argument the mail has no one-click header, and a web link in it then
    // leads to a question instead of a POST.
    std::int64_t addListMail(const std::string& header, std::optional<std::string> post = std::nullopt)
    {
        return addMessage(account, inbox, [&](Message& message) {
            // Mixed case on purpose: notices show it as it is, while the log is asked for it in
            // other cases.
            message.fromAddr = "News@List.example";
            message.listUnsubscribe = header;
            message.listUnsubscribePost = std::move(post);
        });
    }

    void addIdentity(const std::string& email)
    {
        // An identity supplies the sender's address for an unsubscribe by mail, so adding one
        // changes which fallback is offered.
        store->database()->writer().write([&](Connection& db) {
            db.execute("INSERT INTO identity (account_id, email, name, is_default) VALUES (?, ?, '', 1)", account, email);
        });
    }

    // Runs the model's unsubscribe to its end.
    void unsubscribe(std::int64_t messageId)
    {
        Unsubscribing& unsubscribing = model->unsubscribing();
        unsubscribing.unsubscribe(messageId);
        // A request that ends in a question also stops counting as working, so this returns before
        // the question is answered.
        EXPECT_TRUE(processEventsUntil([&] { return !unsubscribing.isWorking(messageId); }));
    }

    std::optional<QString> noticeText()
    {
        // Returns at once if a notice is already up, and gives nullopt when none comes in time.
        processEventsUntil([&] { return model->notices().notice().has_value(); });
        const auto& notice = model->notices().notice();
        return notice ? std::optional<QString>(notice->text) : std::nullopt;
    }

    std::optional<std::string> logged()
    {
        return store->database()->reader().read([](Connection& db) -> std::optional<std::string> {
            Statement statement = db.prepare("SELECT group_concat(method || ' ' || target, ',') FROM unsubscribe");
            return statement.step() ? statement.optionalText(0) : std::nullopt;
        });
    }

    // The mail address comes first, so the one-click route has to pick out the https entry rather
    // than take the first.
    std::string oneClickHeader() { return "<mailto:leave@list.example>, <" + server.url("/u") + ">"; }

    // Declared before the server, which is built from it: members are constructed in this order
    // and destroyed in reverse.
    TestCertificates certificates;
    // Read by the handler for each request, so a test can change the reply after the server has
    // started.
    std::atomic<int> status = 204;
    HttpsStubServer server{
        certificates, [this](const HttpsStubServer::Request&) { return HttpsStubServer::Response{.status = status}; }};
    std::int64_t account = 0, inbox = 0;
};

TEST_F(UnsubscribingTest, aOneClickListIsLeftAtOnceAndLogged)
{
    const std::int64_t message = addListMail(oneClickHeader(), "List-Unsubscribe=One-Click");
    model->unsubscribing().unsubscribe(message);
    // A second tap while the first runs sends nothing more.
    model->unsubscribing().unsubscribe(message);
    // The message counts as working as soon as unsubscribe returns, before any event is processed.
    EXPECT_TRUE(model->unsubscribing().isWorking(message));
    EXPECT_TRUE(processEventsUntil([&] { return !model->unsubscribing().isWorking(message); }));

    EXPECT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(noticeText(), qtTrId("unsubscribe.done ").arg("News@List.example"));
    // The log keeps the method and the host, not the full address.
    EXPECT_EQ(logged(), "post 127.0.0.1");
    EXPECT_FALSE(model->unsubscribing().confirmation());
    model->unsubscribing().unsubscribedAt("news@list.example");
    // The answer may not be there at the first ask, so the question is repeated until it is.
    EXPECT_TRUE(processEventsUntil([&] { return model->unsubscribing().unsubscribedAt("news@list.example").has_value(); }));
    // Letter case makes no difference to the lookup, and the time is the clock's, which has not
    // moved since.
    EXPECT_EQ(model->unsubscribing().unsubscribedAt("NEWS@list.example"), clock->now());
}

TEST_F(UnsubscribingTest, aFailedPostAsksForTheMailOrWithoutAnIdentityForThePage)
{
    // Set before the mail is handled, so that the first POST already fails.
    status = 404;
    const std::int64_t message = addListMail(oneClickHeader(), "List-Unsubscribe=One-Click");
    unsubscribe(message);
    // The header names a mail address too, but with no identity to send from, the web page is what
    // is left.
    EXPECT_EQ(model->unsubscribing().confirmation(),
        (UnsubscribeRequest{
            .messageId = message, .sender = "News@List.example", .kind = UnsubscribeRequest::Web{server.url("/u")}}));
    // The question itself tells the user of the failed POST, with no notice beside it.
    EXPECT_FALSE(model->notices().notice());

    addIdentity("me@example.com");
    // The same message again, now with an identity: the mail takes precedence and replaces the
    // earlier question.
    unsubscribe(message);
    EXPECT_EQ(model->unsubscribing().confirmation(),
        (UnsubscribeRequest{.messageId = message,
            .sender = "News@List.example",
            .kind = UnsubscribeRequest::Mailto{.from = "me@example.com", .to = "leave@list.example"}}));
    // Two failed POSTs and two open questions leave no row, since nothing has been confirmed.
    EXPECT_EQ(logged(), std::nullopt);
}

TEST_F(UnsubscribingTest, aConfirmedMailIsQueuedAndLoggedAndACancelledOneLeavesNothing)
{
    addIdentity("me@example.com");
    // No one-click header, so the question comes straight away.
    const std::int64_t message = addListMail("<mailto:leave@list.example?subject=stop>");
    unsubscribe(message);
    ASSERT_TRUE(model->unsubscribing().confirmation());
    // Dropping the question leaves the message free to be asked about again below.
    model->unsubscribing().dismissConfirmation();
    EXPECT_EQ(logged(), std::nullopt);

    unsubscribe(message);
    ASSERT_TRUE(model->unsubscribing().confirmation());
    model->unsubscribing().confirmUnsubscribe(*model->unsubscribing().confirmation());
    // The question is gone as soon as the call returns, before the notice arrives.
    EXPECT_FALSE(model->unsubscribing().confirmation());
    EXPECT_EQ(noticeText(), qtTrId("unsubscribe.mailQueued ").arg("News@List.example"));
    EXPECT_EQ(logged(), "mailto leave@list.example");
    // The mail waits as one queued action of the account; the log already has its row by then.
    EXPECT_EQ(QueueStore(*store).queuedActions(account).size(), 1u);
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(UnsubscribingTest, aConfirmedPageOpensAndIsLoggedByItsHost)
{
    const std::int64_t message = addListMail("<http://list.example/leave?id=5>");
    // Attached before the request so that the signal is caught. The page is handed over by signal,
    // and no browser is needed here.
    QSignalSpy opened(&model->unsubscribing(), &Unsubscribing::openPage);
    unsubscribe(message);
    const std::optional<UnsubscribeRequest> request = model->unsubscribing().confirmation();
    ASSERT_TRUE(request);
    model->unsubscribing().confirmUnsubscribe(*request);

    EXPECT_TRUE(processEventsUntil([&] { return opened.count() == 1; }));
    EXPECT_EQ(opened.at(0).at(0).toUrl(), QUrl("http://list.example/leave?id=5"));
    // The path and its id are left out of the log, while the signal above carried the whole
    // address.
    EXPECT_EQ(logged(), "url list.example");
    EXPECT_FALSE(model->notices().notice());
}

}  // namespace
}  // namespace corvane::testing
