/*
 * Runs the update controller against a local HTTPS server that serves a feed, and watches its
 * signals. A test sets the answer with serve(), makes a controller, starts a check and waits for
 * checkFinished; noticeReady then shows whether there was something to report. A check in the
 * background reports only a newer version, while one the user asks for reports its outcome
 * whatever it is. The server's request count shows which calls led to a fetch.
 */
#include "App/Updates/UpdateController.h"

#include "HttpsStubServer.h"
#include "Platform/URLSession.h"
#include "TestCertificates.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>

namespace corvane {
namespace {

using Outcome = UpdateFeed::CheckResult::Outcome;

// The version goes into both the item's version and its link, so a test can work out the expected
// link. It is inserted as it is, without XML escaping.
std::string feedListing(const std::string& version)
{
    // The text starts right after the parenthesis because an XML declaration must be the very
    // first thing in the document.
    return R"(<?xml version="1.0" encoding="utf-8"?>
<rss version="2.0" xmlns:sparkle="http://www.andymatuschak.org/xml-namespaces/sparkle">
  <channel>
    <item>
      <sparkle:version>)"
        + version + R"(</sparkle:version>
      <link>https://corvane.app/releases/)"
        + version + R"(</link>
    </item>
  </channel>
</rss>
)";
}

class UpdateControllerTest : public ::testing::Test {
protected:
    // The feed the stub serves; set before the check that reads it.
    void serve(int status, std::string body)
    {
        status_ = status;
        body_ = std::move(body);
    }

    std::unique_ptr<UpdateController> makeController(std::optional<std::string> address)
    {
        // The running version is 0.1.0 in these tests, so a feed with 0.1.0 is up to date and one
        // with 0.2.0 is newer. New spies are made for each controller, before anything is started,
        // so their counts begin at zero and miss no signal.
        auto controller = std::make_unique<UpdateController>(transport, std::move(address), "0.1.0");
        notices = std::make_unique<QSignalSpy>(controller.get(), &UpdateController::noticeReady);
        finished = std::make_unique<QSignalSpy>(controller.get(), &UpdateController::checkFinished);
        return controller;
    }

    std::unique_ptr<UpdateController> makeController() { return makeController(server.url("/updates/appcast.xml")); }

    UpdateFeed::CheckResult notice(qsizetype index) const
    {
        return notices->at(index).at(0).value<UpdateFeed::CheckResult>();
    }

    // The order of these members matters: the server's handler reads the status and the body, and
    // the server and the transport are built from the certificates.
    int status_ = 200;
    std::string body_;
    testing::TestCertificates certificates;
    testing::HttpsStubServer server{certificates, [this](const testing::HttpsStubServer::Request&) {
                                        return testing::HttpsStubServer::Response{.status = status_, .body = body_};
                                    }};
    HTTPTransport transport
        = HTTPTransport::over(std::make_shared<const URLSession>(certificates.authorityFile().string()));
    std::unique_ptr<QSignalSpy> notices;
    std::unique_ptr<QSignalSpy> finished;
};

TEST_F(UpdateControllerTest, StartChecksOnceInTheBackgroundAndReportsANewerVersion)
{
    serve(200, feedListing("0.2.0"));
    auto controller = makeController();
    controller->start();
    // Runs the event loop until the signal comes, or fails after ten seconds. The fetch is
    // answered through that loop, so the signal cannot come before the wait.
    ASSERT_TRUE(finished->wait(10'000));
    ASSERT_EQ(notices->count(), 1);
    EXPECT_EQ(
        notice(0), (UpdateFeed::CheckResult{Outcome::newerVersion, "0.2.0", "https://corvane.app/releases/0.2.0"}));
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].method, "GET");
    EXPECT_EQ(server.requests()[0].target, "/updates/appcast.xml");

    // Started once per process: a second start neither restarts nor checks again.
    controller->start();
    EXPECT_FALSE(controller->isChecking());
    EXPECT_EQ(finished->count(), 1);
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(UpdateControllerTest, BackgroundCheckIsSilentUnlessThereIsANewerVersion)
{
    // One feed has nothing newer and one cannot be fetched. Both checks finish, so the missing
    // notice is a result and not a check still under way.
    for (const auto& [status, body] : {std::pair{200, feedListing("0.1.0")}, std::pair{404, std::string()}}) {
        serve(status, body);
        auto controller = makeController();
        controller->start();
        ASSERT_TRUE(finished->wait(10'000));
        EXPECT_EQ(notices->count(), 0) << status;
    }
}

TEST_F(UpdateControllerTest, CheckTheUserAsksForIsAlwaysReported)
{
    serve(200, feedListing("0.1.0"));
    auto controller = makeController();
    // Uses up the background check first, so that the checks below are purely the user's.
    controller->start();
    ASSERT_TRUE(finished->wait(10'000));

    controller->checkForUpdates();
    ASSERT_TRUE(finished->wait(10'000));
    // Two checks have finished but only the second gave a notice.
    ASSERT_EQ(notices->count(), 1);
    EXPECT_EQ(notice(0).outcome, Outcome::upToDate);

    serve(500, "");
    controller->checkForUpdates();
    ASSERT_TRUE(finished->wait(10'000));
    ASSERT_EQ(notices->count(), 2);
    EXPECT_EQ(notice(1).outcome, Outcome::failed);
    // One background check and two asked for by the user; no answer is reused.
    EXPECT_EQ(server.requests().size(), 3u);
}

TEST_F(UpdateControllerTest, MenuCommandBeforeStartStartsFirstAndOneFetchAnswersBoth)
{
    serve(200, feedListing("0.1.0"));
    auto controller = makeController();
    // Starting brings its own background check. The user's request joins it, so there is one
    // fetch, but its outcome is reported although nothing is newer.
    controller->checkForUpdates();
    EXPECT_TRUE(controller->isChecking());
    ASSERT_TRUE(finished->wait(10'000));
    ASSERT_EQ(notices->count(), 1);
    EXPECT_EQ(notice(0).outcome, Outcome::upToDate);
    EXPECT_EQ(server.requests().size(), 1u);

    // The launch-time start that comes later finds the updater started.
    controller->start();
    EXPECT_FALSE(controller->isChecking());
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(UpdateControllerTest, BuildWithoutUpdateHostNeverFetches)
{
    auto controller = makeController(std::nullopt);
    controller->start();
    EXPECT_EQ(notices->count(), 0);
    controller->checkForUpdates();
    // The notice is there as soon as the call returns: with no address there is nothing to wait
    // for.
    ASSERT_EQ(notices->count(), 1);
    EXPECT_EQ(notice(0).outcome, Outcome::noUpdateHost);
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(UpdateControllerTest, DestroyingTheControllerCancelsAFetchUnderWay)
{
    // These are declared before the server because its handler uses them by reference, so they
    // must outlive it.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::promise<void> arrived;
    std::atomic<bool> answered = false;
    testing::HttpsStubServer slowServer{certificates, [&](const testing::HttpsStubServer::Request&) {
                                            // A promise can be set only once, so this handler can
                                            // serve just one request.
                                            arrived.set_value();
                                            // The limit keeps the handler from waiting for ever if
                                            // the test ends early.
                                            released.wait_for(std::chrono::seconds(30));
                                            answered = true;
                                            return testing::HttpsStubServer::Response{.body = feedListing("9.0")};
                                        }};
    auto controller = makeController(slowServer.url("/updates/appcast.xml"));
    controller->start();
    // Makes sure that the request has reached the server, so that the controller is destroyed in
    // the middle of a fetch.
    arrived.get_future().wait();
    controller.reset();
    // The destructor did not wait for the answer, and nothing is reported afterwards.
    EXPECT_FALSE(answered);
    release.set_value();
    // Delivers whatever is still queued, so that a late report would show up in the spies, which
    // outlive the controller.
    QCoreApplication::processEvents();
    EXPECT_EQ(notices->count(), 0);
    EXPECT_EQ(finished->count(), 0);
}

}  // namespace
}  // namespace corvane
