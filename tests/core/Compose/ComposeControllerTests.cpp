/*
 * Drives a compose session from opening a draft to closing, discarding or sending it, against a
 * real store with a fake host, editor, clock and scheduler. Edits made through the controller
 * start a delayed save, which runs when the test advances the scheduler; close and send store the
 * draft without that wait. A send first passes the checks on recipients, attachments, sender and
 * time, and is then handed to the store, whose answer decides whether the session closes. The
 * tests read the outcome from the controller's state, the reloaded draft and what the host
 * recorded.
 */
#include "Compose/RichBodyCoding.h"
#include "Compose/SignatureStore.h"
#include "Compose/UndoSendSetting.h"
#include "ComposeSessionTest.h"
#include "Storage/AccountStore.h"
#include "Storage/MessageStore.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>

namespace corvane {
namespace {

using namespace std::chrono_literals;

class ComposeControllerTest : public testing::ComposeSessionTest { };

// The stored compose store, except that a send is answered only when the test says so, as a store
// that writes on a worker answers later.
class AnsweringLater final : public ComposeStore {
public:
    // Keeps a reference, so the wrapped store must outlive this object.
    explicit AnsweringLater(ComposeStore& stored)
        : stored_(stored)
    {
    }

    std::optional<Draft> draft(std::int64_t id) override { return stored_.draft(id); }
    std::vector<Account> accounts() override { return stored_.accounts(); }
    std::vector<Identity> allIdentities() override { return stored_.allIdentities(); }
    std::optional<Message> message(std::int64_t id) override { return stored_.message(id); }
    std::string signature(std::int64_t accountId) override { return stored_.signature(accountId); }
    Draft updateDraft(Draft draft, bool upload) override { return stored_.updateDraft(std::move(draft), upload); }
    void discardDraft(std::int64_t id) override { stored_.discardDraft(id); }
    // Nothing reaches the wrapped store here. The arguments are copied into a closure, since the
    // caller's own are gone by the time answer() runs it. There is room for one waiting send: a
    // second call before answer() replaces the first, which is then never answered.
    void sendDraft(std::int64_t id, double delay, std::optional<std::chrono::system_clock::time_point> scheduledAt,
        std::optional<double> followUpAfter, std::chrono::system_clock::time_point now, SendAnswer answer) override
    {
        pending_ = [=, this] { stored_.sendDraft(id, delay, scheduledAt, followUpAfter, now, answer); };
    }

    // Queues the waiting send now and answers it.
    void answer() { std::exchange(pending_, {})(); }

private:
    ComposeStore& stored_;
    // Empty while no send waits. answer() takes the closure out before running it, so a send is
    // queued once; with nothing waiting, the call throws std::bad_function_call.
    std::function<void()> pending_;
};

TEST_F(ComposeControllerTest, LoadsTheDraftsSenderRecipientsAndBody)
{
    addIdentity(account, "Asa@Example.se", true);
    const auto paused = addAccount("paused@example.se");
    write([&](Connection& db) {
        auto pausedAccount = *AccountStore::account(db, AccountKind::imap, "paused@example.se");
        pausedAccount.status = AccountStatus::paused;
        AccountStore::save(db, pausedAccount);
    });
    ASSERT_NE(paused, 0);
    const auto bare = addAccount("bo@example.com");
    const auto draft = newDraft({.fromEmail = " asa@EXAMPLE.se\n",
        .to = {{"Berg, Bo", "bo@example.com"}, {"Say \"hi\"", "hi@example.com"}, {"", "x@example.com"}},
        .subject = "Hej",
        .bodyText = "Text\n",
        .bodyRich = Bytes{std::byte{'x'}},
        .kind = ComposeKind::replyAll,
        .attachments = {{"A", "a.pdf", "application/pdf", std::nullopt, "/x/a.pdf", 3},
            {"I", "i.png", "image/png", "c@corvane", "/x/i.png", 4}}});
    const auto controller = open(*draft.id);
    ASSERT_TRUE(controller);
    EXPECT_EQ(controller->selected().email, "Asa@Example.se") << "case and blanks do not matter";
    // One entry is the identity added above; the other is made for the account that has none
    // stored, and counts as that account's default.
    ASSERT_EQ(controller->identities().size(), 2u) << "the paused account is not offered";
    EXPECT_EQ(controller->identities()[1].accountId, bare);
    EXPECT_TRUE(controller->identities()[1].isDefault);
    // A name with a comma needs quotes, or it would be read back as two recipients. Quotes inside
    // a name are dropped, and an empty name leaves the bare address.
    EXPECT_EQ(controller->to(), "\"Berg, Bo\" <bo@example.com>, \"Say hi\" <hi@example.com>, x@example.com");
    EXPECT_TRUE(controller->showCc()) << "reply-all shows Cc";
    EXPECT_FALSE(controller->showBcc());
    EXPECT_EQ(controller->initialBody(), RichBody::fromText("Text\n")) << "a damaged rich body opens as the text";
    // The content id decides where a stored attachment goes: a.pdf has none and is listed as a
    // file, while i.png has one and becomes an inline image under its id.
    ASSERT_EQ(controller->attachments().size(), 1u);
    EXPECT_EQ(controller->inlineImages().count("I"), 1u);
    EXPECT_EQ(scheduler.pending(), 0u) << "loading saves nothing";

    // The paused account is not among the identities on offer, so no entry matches and the sender
    // is built from the draft's own address, without an id.
    const auto other = newDraft({.accountId = paused, .fromEmail = "paused@example.se"});
    const auto fromPaused = open(*other.id);
    EXPECT_FALSE(fromPaused->selected().id) << "made from the draft";
    EXPECT_EQ(fromPaused->selected().email, "paused@example.se");

    // Opening gives no controller when the store is not ready, nor when the draft does not exist.
    host.ready = false;
    EXPECT_FALSE(open(*draft.id));
    host.ready = true;
    EXPECT_FALSE(open(999));
}

TEST_F(ComposeControllerTest, SavesAfterAPauseAndUploadsAtMostEveryTwentySeconds)
{
    const auto draft = newDraft();
    const auto controller = open(*draft.id);
    // Each edit restarts the 1.2 second wait, and the steps are 1 second long, so the wait never
    // runs out inside the loop. The last edit has waited 1 second when the loop ends, and the 200
    // ms below complete it.
    for (int second = 0; second < 60; ++second) {
        controller->setSubject("Rapport " + std::to_string(second));
        scheduler.advance(1000ms);
    }
    EXPECT_EQ(reload(*draft.id)->subject, "") << "nothing is written while typing goes on";
    scheduler.advance(200ms);
    EXPECT_EQ(reload(*draft.id)->subject, "Rapport 59");
    EXPECT_EQ(controller->saveState(), ComposeController::SaveState::saved);
    EXPECT_EQ(uploads(), 1u) << "the first save of a window uploads";
    EXPECT_EQ(host.kicks, std::vector<std::int64_t>{account});

    controller->setTo("bo@example.com");
    scheduler.advance(5s);
    EXPECT_EQ(reload(*draft.id)->to.size(), 1u);
    EXPECT_EQ(host.kicks.size(), 1u) << "saved without upload within 20 seconds";
    // With the 5 seconds above this makes 25 since the first upload, so the 20 second window is
    // over and the next save may upload again.
    scheduler.advance(20s);
    controller->setTo("bo@example.com") /* the same text still saves */;
    scheduler.advance(1200ms);
    EXPECT_EQ(host.kicks.size(), 2u);

    // A change of sender saves after 0.3 s with upload; an edit within that time replaces it.
    addIdentity(account, "other@example.se");
    const Identity other{
        std::nullopt, account, "other@example.se", "Åsa", std::nullopt, false, IdentitySource::provider};
    // The upload before this one was 0.3 seconds ago when the save runs, so a change of sender
    // uploads even inside the 20 second window.
    controller->select(other);
    scheduler.advance(300ms);
    EXPECT_EQ(host.kicks.size(), 3u);
    EXPECT_EQ(reload(*draft.id)->fromEmail, "other@example.se");
    controller->select(
        Identity{std::nullopt, account, "asa@example.se", "Åsa", std::nullopt, true, IdentitySource::provider});
    scheduler.advance(100ms);
    // The edit swaps the waiting 0.3 second save for an ordinary one after 1.2 seconds. That one
    // falls inside the upload window and stays local, but it writes the whole draft, so the new
    // sender is stored all the same.
    controller->bodyDidChange();
    scheduler.advance(1200ms);
    EXPECT_EQ(host.kicks.size(), 3u) << "the forced upload was replaced";
    EXPECT_EQ(reload(*draft.id)->fromEmail, "asa@example.se");
}

TEST_F(ComposeControllerTest, SavesTheBodyAsHtmlTextAndRichBody)
{
    const auto draft = newDraft();
    const auto controller = open(*draft.id);
    editor.document = RichBody::fromText("Hej & hå");
    ASSERT_TRUE(controller->save(false));
    auto saved = *reload(*draft.id);
    EXPECT_EQ(saved.bodyText, "Hej & hå\n");
    EXPECT_NE(saved.bodyHtml->find("<div>Hej &amp; hå</div>"), std::string::npos);
    EXPECT_EQ(RichBodyCoding::unarchive(saved.bodyRich), editor.document);

    controller->attachEditor(nullptr);
    // The refused save must leave the state as it was: the text from the save before is still
    // stored, so showing a failure would be wrong.
    host.ready = false;
    EXPECT_FALSE(controller->save(true));
    EXPECT_EQ(controller->saveState(), ComposeController::SaveState::saved) << "a store not ready changes nothing";
}

TEST_F(ComposeControllerTest, PlainTextModeIsSavedAndOnlyAChangeSaves)
{
    const auto draft = newDraft();
    const auto controller = open(*draft.id);
    controller->setPlain(true);
    EXPECT_TRUE(controller->isPlain());
    scheduler.advance(1200ms);
    auto saved = *reload(*draft.id);
    EXPECT_TRUE(saved.isPlain);
    EXPECT_FALSE(saved.bodyHtml) << "a plain message has no HTML body";

    const auto before = reload(*draft.id)->updatedAt;
    // Moves the clock so that another save would show as a different updatedAt; at an unchanged
    // time it could go unnoticed.
    clock->advance(5s);
    controller->setPlain(true);
    scheduler.advance(1200ms);
    EXPECT_EQ(reload(*draft.id)->updatedAt, before) << "the same mode again saves nothing";
    controller->setPlain(false);
    scheduler.advance(1200ms);
    EXPECT_FALSE(reload(*draft.id)->isPlain);
}

TEST_F(ComposeControllerTest, ClosingThrowsAwayAnUntouchedNewDraftAndSavesAnythingElse)
{
    RichBodyBuilder body;
    body.append("\n\n", {});
    RichBody::Run signature;
    signature.signature = true;
    body.append("-- \nÅsa\n", signature);
    const auto untouched = newDraft({.bodyRich = RichBodyCoding::archive(body.take())});
    open(*untouched.id)->close();
    EXPECT_FALSE(reload(*untouched.id)) << "only a signature and blank lines: discarded";

    const auto blank = newDraft();
    auto controller = open(*blank.id);
    // A single blank is enough to count as touched, and it is stored as typed, not trimmed.
    controller->setSubject(" ");
    controller->close();
    EXPECT_EQ(reload(*blank.id)->subject, " ");
    EXPECT_EQ(uploads(), 1u);
    scheduler.advance(2s);
    EXPECT_EQ(uploads(), 1u) << "the pending autosave was cancelled";
    controller->close();
    EXPECT_EQ(uploads(), 1u) << "a second close does nothing";

    const auto reply = newDraft({.kind = ComposeKind::reply});
    open(*reply.id)->close();
    EXPECT_EQ(uploads(), 2u) << "a reply is never empty";

    const auto discarded = newDraft({.subject = "x"});
    controller = open(*discarded.id);
    controller->setSubject("y");
    // The new subject left an autosave waiting. It must not run after the discard, which the 2
    // seconds below would reveal.
    controller->discard();
    scheduler.advance(2s);
    EXPECT_FALSE(reload(*discarded.id));
}

TEST_F(ComposeControllerTest, SendingChecksRecipientsAttachmentsAndSenderBeforeQueueing)
{
    const auto draft = newDraft({.subject = "Rapport"});
    const auto controller = open(*draft.id);
    struct Case {
        std::string to;
        std::vector<std::string> invalid;
    };
    for (const auto& [to, invalid] : std::vector<Case>{{"bo@example.com,  ", {}}, {"\"Berg, Bo\" <bo@example.com>", {}},
             {"Berg, Bo <bo@example.com>", {"Berg"}}, {"bo, cy@example.com", {"bo"}}}) {
        controller->setTo(to);
        EXPECT_EQ(controller->invalidRecipients(), invalid) << to;
    }
    // The field still holds the loop's last case, where "bo" is no address.
    EXPECT_FALSE(controller->send(false));
    EXPECT_EQ(controller->errorKey(), "compose.error.invalidRecipients");
    // What the serialiser would refuse is said before anything is queued.
    for (const auto& [to, key] : std::vector<std::pair<std::string, std::string>>{
             {"bo@example.com, j\u00F6rg@example.com", "compose.error.internationalRecipient"},
             {"j\u00F6rg@example.com, <bo@exa mple.com>", "compose.error.invalidRecipients"},
             {"bo@" + std::string(260, 'x') + ".se", "compose.error.invalidRecipients"}}) {
        // A letter outside ASCII before the @ has an error of its own. When a malformed address
        // stands beside it, as in the second case, the malformed one decides the message. The
        // third case has a domain of 263 characters, which is too long.
        controller->setTo(to);
        EXPECT_FALSE(controller->send(false)) << to;
        EXPECT_EQ(controller->errorKey(), key) << to;
    }
    controller->setTo("");
    EXPECT_FALSE(controller->send(false));
    EXPECT_EQ(controller->errorKey(), "compose.error.noRecipients");

    controller->setTo("bo@example.com");
    RichBodyBuilder body;
    body.append("Se bilagan\n", {});
    RichBody::Run quote;
    quote.quote = true;
    body.append("attached", quote);
    editor.document = body.take();
    // "bilagan" in the user's own text raises the question while no file is attached. It is a
    // question and not an error, so the error key left by the send before is cleared.
    EXPECT_FALSE(controller->send(false));
    EXPECT_TRUE(controller->attachmentReminder());
    EXPECT_EQ(controller->errorKey(), std::nullopt);
    controller->dismissAttachmentReminder();
    controller->setIgnoreMissingAttachment();

    host.ready = false;
    // The reminder is switched off for this session, so this attempt fails on the store alone. It
    // must not leave the session marked as sending, or the next send could not go through.
    EXPECT_FALSE(controller->send(false));
    EXPECT_FALSE(controller->isSending());
    host.ready = true;

    host.undoSeconds = 2;
    controller->setFollowUpDays(3);
    ASSERT_TRUE(controller->send(false));
    ASSERT_EQ(host.queued.size(), 1u);
    EXPECT_EQ(host.queued[0].delay, 5) << "held to at least 5 seconds";
    EXPECT_EQ(host.queued[0].subject, "Rapport");
    EXPECT_EQ(reload(*draft.id)->state, Draft::State::sending);
    EXPECT_TRUE(controller->closed());
    const auto rows = queueRows();
    EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [](const auto& row) { return row.op == "send"; }), 1);

    // A send-later time inside the undo window is refused; the draft stays saved and editing.
    const auto later = newDraft({.to = {{std::nullopt, "bo@example.com"}}});
    // The host's 2 seconds are held to 5, so a time 3 seconds ahead lies inside the undo window.
    // The scheduler does not move here, so the stored subject shows that the send saved the draft
    // before refusing the time.
    const auto second = open(*later.id);
    second->setSubject("Senare");
    second->setScheduledAt(clock->now() + 3s);
    EXPECT_FALSE(second->send(false));
    EXPECT_EQ(second->errorKey(), "compose.error.schedulePast");
    EXPECT_EQ(reload(*later.id)->subject, "Senare");
    EXPECT_EQ(reload(*later.id)->state, Draft::State::editing);
}

TEST_F(ComposeControllerTest, ASendIsUnderWayUntilTheStoreAnswersAndARefusalKeepsTheDraftOpen)
{
    AnsweringLater later(stored);
    // Hides the fixture's open so that the session gets the late-answering store. Both sessions
    // below share one editor, which holds the body of the one opened last.
    const auto open = [&](std::int64_t id) {
        auto controller = ComposeController::open(id, {later, host, scheduler, *clock});
        controller->attachEditor(&editor);
        editor.document = controller->initialBody();
        return controller;
    };
    const auto refused = newDraft({.to = {{std::nullopt, "bo@example.com"}}, .subject = "Offert"});
    const auto first = open(*refused.id);
    int changes = 0;
    first->changed = [&] { ++changes; };
    // False here does not mean refused: the store has not answered, and isSending is what tells
    // the two apart.
    EXPECT_FALSE(first->send(false));
    EXPECT_TRUE(first->isSending());
    EXPECT_FALSE(first->closed());
    // The draft is gone before the store gets to it: refused, shown, and the session stays open.
    DraftStore(store).discardDraft(*refused.id);
    // Starting the send may already have reported changes; from zero, the count shows that the
    // refusal reported one itself.
    changes = 0;
    later.answer();
    EXPECT_EQ(first->errorKey(), "compose.error.save");
    EXPECT_FALSE(first->isSending());
    EXPECT_FALSE(first->closed());
    EXPECT_GT(changes, 0);
    EXPECT_TRUE(host.queued.empty());

    const auto accepted = newDraft({.to = {{std::nullopt, "bo@example.com"}}, .subject = "Rapport"});
    const auto second = open(*accepted.id);
    EXPECT_FALSE(second->send(false));
    // Closing the window meanwhile saves nothing over the send.
    second->setSubject("Ändrad");
    second->close();
    // The row was saved with "Rapport" before the send was handed over, and that is what must go
    // out. A save from close would have put the later subject over a message on its way.
    later.answer();
    EXPECT_TRUE(second->closed());
    EXPECT_FALSE(second->isSending());
    ASSERT_EQ(host.queued.size(), 1u);
    EXPECT_EQ(host.queued[0].draftId, *accepted.id);
    EXPECT_EQ(reload(*accepted.id)->state, Draft::State::sending);
    EXPECT_EQ(reload(*accepted.id)->subject, "Rapport");
}

TEST_F(ComposeControllerTest, AReplyFromAnotherSenderAsksBeforeSending)
{
    addIdentity(account, "asa@example.se", true);
    addIdentity(account, "sales@example.se");
    const auto parent = *MessageStore(store)
                             .save(Message{.accountId = account,
                                       .remoteId = "r1",
                                       .subject = "Offert",
                                       .fromAddr = "bo@acme.example",
                                       .to = {{std::nullopt, "sales@example.se"}},
                                       .date = clock->now()},
                                 {}, {})
                             .id;
    const auto reply
        = newDraft({.to = {{std::nullopt, "bo@acme.example"}}, .kind = ComposeKind::reply, .parentMessageId = parent});
    const auto controller = open(*reply.id);
    ASSERT_TRUE(controller->expected());
    EXPECT_EQ(controller->expected()->email, "sales@example.se");
    EXPECT_FALSE(controller->send(false));
    EXPECT_TRUE(controller->confirmWarning());
    controller->select(*controller->expected());
    EXPECT_FALSE(controller->confirmWarning()) << "choosing the expected sender clears the question";
    controller->select(controller->identities().front());
    EXPECT_TRUE(controller->send(true)) << "send anyway";
}

TEST_F(ComposeControllerTest, UndoDelayIsAWholeNumberOfFiveToThirtySeconds)
{
    // No setting gives 10, and whole numbers outside 5 to 30 move to the nearer end: 2 becomes 5
    // and 45 becomes 30. A fraction is not rounded but falls back to the default, so 7.5 gives 10.
    for (const auto& [stored, seconds] :
        std::vector<std::pair<std::optional<double>, int>>{{std::nullopt, 10}, {2, 5}, {45, 30}, {12, 12}, {7.5, 10}}) {
        EXPECT_EQ(UndoSendSetting::seconds(stored), seconds);
    }
}

TEST_F(ComposeControllerTest, ChangingTheSendersAccountSwapsTheSignatureBlock)
{
    const auto work = addAccount("work@example.com");
    SignatureStore(store).setSignature("Arbete\n", work);
    RichBodyBuilder body;
    body.append("Hej\n", {});
    RichBody::Run quote;
    quote.quote = true;
    body.append("NN skrev:\nciterat", quote);
    const auto draft = newDraft({.bodyRich = RichBodyCoding::archive(body.take())});
    const auto controller = open(*draft.id);
    const auto& identities = controller->identities();
    const auto workIdentity
        = std::find_if(identities.begin(), identities.end(), [&](const auto& i) { return i.accountId == work; });
    ASSERT_NE(workIdentity, identities.end());
    controller->select(*workIdentity);
    // The stored signature is just "Arbete"; the "-- " line is added with it, and a blank line
    // sets the block off on either side.
    EXPECT_EQ(editor.document.text(), "Hej\n\n-- \nArbete\n\nNN skrev:\nciterat\n") << "inserted above the quote";
    EXPECT_TRUE(editor.document.paragraphs[2].signature());
    // The user's own text leaves out both signature and quote. What remains is "Hej" and the two
    // blank lines around the block.
    EXPECT_EQ(editor.document.ownText(), "Hej\n\n\n");

    controller->select(identities.front());
    // Those blank lines stay when the block goes, so switching back does not restore the body
    // exactly as it was opened.
    EXPECT_EQ(editor.document.text(), "Hej\n\n\nNN skrev:\nciterat\n")
        << "an account without a signature removes the block";
}

}  // namespace
}  // namespace corvane
