// The compose window over a started model: one window per draft, closing saves or throws away,
// discarding asks first, the format bar formats the body, plain text hides it, a chip's tooltip
// shows its file name as written.
#include "App/Compose/ComposeSession.h"
#include "Compose/DraftStore.h"
#include "Compose/NewDraft.h"
#include "App/Translations.h"
#include "ComposeWindows.h"
#include "Compose/SignatureStore.h"
#include "QtEventLoop.h"
#include "Screenshot.h"
#include "StartedModel.h"
#include "Views/Compose/ComposeAttachmentStrip.h"
#include "Views/Compose/ComposeEditor.h"
#include "Views/Compose/ComposeFooter.h"
#include "Views/Compose/ComposeFormatBar.h"
#include "Views/Compose/ComposeHeader.h"
#include "Views/Compose/ComposeView.h"
#include "Views/Compose/ComposeWindow.h"
#include "Views/Compose/SpellHighlighter.h"
#include "Views/WindowRegistry.h"
#include "WidgetLookup.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDropEvent>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>
#include <QToolButton>

#include <gmock/gmock.h>

#include <fstream>

namespace corvane {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;

class ComposeWindowTest : public testing::ComposeWindows {
protected:
    // The window's view once the draft is open.
    ComposeView* open(std::int64_t draftId) { return openWindow(draftId)->view(); }

    // Each call reads the store again, so it can be polled while a save is under way. Empty once
    // the draft is deleted.
    std::optional<Draft> stored(std::int64_t id) { return DraftStore(*store).draft(id); }

};

// Covers how the registry maps drafts to windows, how the title follows the subject, and what an
// id without a draft gives.
TEST_F(ComposeWindowTest, OneWindowPerDraftRaisedWhenAskedAgain)
{
    const std::int64_t first = newDraft();
    const std::int64_t second = newDraft();
    QWidget* window = registry->openCompose(first);
    // The same id gives back the same widget, and another id gives a different one.
    EXPECT_EQ(registry->openCompose(first), window);
    EXPECT_NE(registry->openCompose(second), window);
    ComposeView* view = open(first);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->window()->windowTitle(), "New Message");
    // Until a subject is written the title is the general one; after that it follows each key
    // typed.
    QTest::keyClicks(view->header()->subjectField(), "Offert");
    EXPECT_EQ(view->window()->windowTitle(), "Offert");
    // A widget has focus only in an active window, so the check is skipped where the window system
    // has not activated this one.
    EXPECT_TRUE(view->header()->toField()->hasFocus() || !view->window()->isActiveWindow());
    EXPECT_GE(window->minimumWidth(), 560);

    // Only two drafts were made, so this id has none. The registry still returns a window; its
    // content reports the draft as missing once the store has been read, and never gets a view.
    auto* missing = registry->openCompose(first + 1000)->findChild<ComposeWindow*>();
    ASSERT_TRUE(testing::processEventsUntil([&] { return missing->missing(); }, 10s));
    EXPECT_FALSE(missing->view());
}

// The two drafts differ only in whether anything was typed, and that decides if closing keeps or
// deletes them.
TEST_F(ComposeWindowTest, ClosingSavesWhatWasWrittenAndThrowsAwayAnUntouchedDraft)
{
    const std::int64_t written = newDraft();
    const std::int64_t untouched = newDraft();
    ComposeView* view = open(written);
    ASSERT_TRUE(view);
    QTest::keyClicks(view->header()->toField(), "bo@example.org");
    QTest::keyClicks(view->editor(), "Hej Bo");
    QPointer<QWidget> window = view->window();
    window->close();
    ASSERT_TRUE(testing::processEventsUntil([&] { return window.isNull(); }, 5s));
    // The window is gone before the save need be done, so the store is polled. The stored plain
    // text ends with a line break that was not typed.
    ASSERT_TRUE(testing::processEventsUntil([&] { return stored(written)->bodyText == "Hej Bo\n"; }, 5s));
    EXPECT_EQ(stored(written)->to.size(), 1u);

    ASSERT_TRUE(open(untouched));
    // The registry returns the window already open for this draft, so this closes it with nothing
    // written.
    registry->openCompose(untouched)->close();
    EXPECT_TRUE(testing::processEventsUntil([&] { return !stored(untouched); }, 5s));
}

TEST_F(ComposeWindowTest, DiscardAsksFirstThenDeletesTheDraftAndCloses)
{
    const std::int64_t id = newDraft();
    ComposeView* view = open(id);
    ASSERT_TRUE(view);
    QTest::keyClicks(view->editor(), "Utkast");
    QPointer<QWidget> window = view->window();
    // The answer is set up before discard() is called, because the click has to come from the
    // event loop while the question is up. The choice is captured by value, as this function has
    // returned by the time the timer fires.
    const auto answer = [](bool confirm) {
        QTimer::singleShot(50, [confirm] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_TRUE(box);
            for (QAbstractButton* button : box->buttons()) {
                // Buttons are told apart by role, not by text, so the language doesn't matter:
                // true clicks the destructive one, false the first with another role.
                if ((box->buttonRole(button) == QMessageBox::DestructiveRole) == confirm) {
                    button->click();
                    return;
                }
            }
        });
    };
    // First round: the question is declined, and the same window must be there for the second.
    answer(false);
    view->discard();
    testing::processPendingEvents();
    EXPECT_FALSE(window.isNull()) << "cancelled: the window stays";
    answer(true);
    view->discard();
    ASSERT_TRUE(testing::processEventsUntil([&] { return window.isNull(); }, 5s));
    EXPECT_TRUE(testing::processEventsUntil([&] { return !stored(id); }, 5s));
}

// One window goes through both outcomes: a send refused by the store, which must leave everything
// in place, and then the same draft accepted without any further editing.
TEST_F(ComposeWindowTest, ASendTheStoreRefusesKeepsTheWindowOpenWithItsErrorAndAnAcceptedOneCloses)
{
    const std::int64_t id = newDraft();
    ComposeView* view = open(id);
    ASSERT_TRUE(view);
    QPointer<QWidget> window = view->window();
    window->show();
    window->activateWindow();
    // The send key below is a shortcut of the window, and shortcuts only work in an active one.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QTest::keyClicks(view->header()->toField(), "bo@example.org");
    QTest::keyClicks(view->header()->subjectField(), "Offert");
    view->editor()->setFocus();
    QTest::keyClicks(view->editor(), "Hej Bo!");
    // The draft must be stored with its recipient before the account changes, so that the sender
    // is the one thing left to refuse.
    ASSERT_TRUE(testing::processEventsUntil([&] { return !stored(id)->to.empty(); }, 10s)) << "saved";
    // The account's address changes behind the open window, so the store no longer takes the
    // draft's sender.
    const auto setAddress = [&](const std::string& address) {
        // Writes straight to the table, past the model, so the open window isn't told of the
        // change.
        store->database()->writer().write([&](Connection& db) {
            db.execute("UPDATE account SET email = '" + address + "' WHERE id = " + std::to_string(account));
        });
    };
    setAddress("ny@example.se");

    QTest::keyClick(window->windowHandle(), Qt::Key_Return, Qt::ControlModifier);
    // The button clicks a moment after its key; then the store answers on its worker.
    ASSERT_TRUE(
        testing::processEventsUntil([&] { return window.isNull() || !view->session().errorKey().isEmpty(); }, 10s));
    // Lets a close that is still queued happen now, so that the next check would catch it.
    testing::processPendingEvents();
    ASSERT_FALSE(window.isNull());
    EXPECT_FALSE(view->session().isSending());
    EXPECT_TRUE(window->isVisible());
    // The session holds the catalogue key of the error and the footer shows its translation.
    EXPECT_EQ(view->session().errorKey(), "compose.error.sender");
    EXPECT_EQ(view->footer()->status()->text(), qtTrId("compose.error.sender"));
    // A refused send must not leave an entry waiting in the undo window.
    EXPECT_TRUE(model->pendingSends().entries().empty());

    // With the address the draft was written from back in place, the same key now succeeds, which
    // also shows that the earlier error doesn't block a new try.
    setAddress("asa@example.se");
    QTest::keyClick(window->windowHandle(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_TRUE(testing::processEventsUntil([&] { return window.isNull(); }, 10s));
    EXPECT_EQ(model->pendingSends().entries().size(), 1u);
}

// With no window left to show the error in, the refusal has to reach the user through the model's
// notices.
TEST_F(ComposeWindowTest, ARefusalThatComesAfterTheWindowWentBecomesANotice)
{
    const std::int64_t id = newDraft();
    ComposeView* view = open(id);
    ASSERT_TRUE(view);
    view->session().setTo("bo@example.org");
    QTest::keyClicks(view->editor(), "Hej Bo!");
    ASSERT_TRUE(testing::processEventsUntil([&] { return !stored(id)->to.empty(); }, 10s));
    store->database()->writer().write([&](Connection& db) {
        db.execute("UPDATE account SET email = 'ny@example.se' WHERE id = " + std::to_string(account));
    });
    view->send();
    // No events run between sending and deleting the window, so the store's answer can only be
    // handled after the view and its footer are gone.
    ASSERT_TRUE(view->session().isSending());
    // Deleted outright, not closed, so the window goes at once whatever the send is doing.
    delete view->window();
    ASSERT_TRUE(testing::processEventsUntil([&] { return model->notices().notice().has_value(); }, 10s));
    // The notice uses the general text for a failed send, not the sender error an open window
    // would show.
    EXPECT_EQ(model->notices().notice()->text, qtTrId("compose.error.sendFailed"));
    EXPECT_EQ(model->notices().notice()->style, Notice::Style::failure);
    EXPECT_EQ(stored(id)->state, Draft::State::editing) << "still a draft to send again";
}

TEST_F(ComposeWindowTest, FormatBarFormatsTheSelectionAndPlainTextHidesIt)
{
    const std::int64_t id = newDraft();
    ComposeView* view = open(id);
    ASSERT_TRUE(view);
    QTest::keyClicks(view->editor(), "Hej du");
    // Selects "du", the last word typed. The cursor is a copy, so it is set back on the editor for
    // the selection to count.
    QTextCursor cursor = view->editor()->textCursor();
    cursor.movePosition(QTextCursor::PreviousWord, QTextCursor::KeepAnchor);
    view->editor()->setTextCursor(cursor);
    // Every button says what it does in the user's language, to the eye and to assistive
    // technology alike; none shows a catalogue key.
    for (const QToolButton* button : view->formatBar()->findChildren<QToolButton*>()) {
        EXPECT_FALSE(button->toolTip().isEmpty());
        EXPECT_FALSE(button->toolTip().startsWith("compose.")) << button->toolTip().toStdString();
        // The tooltip is the accessible name with the key after it, as in "Bold (Ctrl+B)", so only
        // the start is compared.
        EXPECT_TRUE(button->toolTip().startsWith(button->accessibleName())) << button->toolTip().toStdString();
    }
    // The buttons are found by their order in the bar: bold is at 0 and underline at 2.
    auto* bold = view->formatBar()->findChildren<QToolButton*>().at(0);
    EXPECT_EQ(bold->toolTip(), "Bold (Ctrl+B)");
    EXPECT_EQ(view->formatBar()->findChildren<QToolButton*>().at(2)->toolTip(), "Underline (Ctrl+U)");
    QTest::mouseClick(bold, Qt::LeftButton);
    // The HTML body is optional, so it is tested for presence before it is searched. Only the
    // selected word may be inside the tag, not "Hej".
    ASSERT_TRUE(testing::processEventsUntil(
        [&] { return stored(id)->bodyHtml && stored(id)->bodyHtml->find("<b>du</b>") != std::string::npos; }, 5s));

    // The editor's keys do what the buttons do: Ctrl+I and Ctrl+U on the word, Ctrl+B once more
    // takes the bold away.
    view->window()->activateWindow();
    // The editor can only take focus, and the keys after it, in an active window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(view->window()));
    view->editor()->setFocus();
    // "du" is still selected, so all three keys act on it. Italic and underline go on; bold was
    // put on by the button, so its key takes it off.
    for (const Qt::Key key : {Qt::Key_I, Qt::Key_U, Qt::Key_B}) {
        QTest::keyClick(view->editor(), key, Qt::ControlModifier);
    }
    // The format of the word's last letter, "u".
    QTextCursor word = view->editor()->document()->find(QStringLiteral("du"));
    ASSERT_FALSE(word.isNull());
    // A cursor reports the format of the character before it. At the end of the match that is the
    // "u".
    word.setPosition(word.selectionEnd());
    const QTextCharFormat format = word.charFormat();
    EXPECT_TRUE(format.fontItalic());
    EXPECT_TRUE(format.fontUnderline());
    EXPECT_LT(format.fontWeight(), QFont::Bold);
    // The keys changed only the format: none of them typed a letter or replaced the selection.
    EXPECT_EQ(view->editor()->toPlainText().trimmed(), "Hej du");

    // An address with another scheme, here ftp, is refused when Return is pressed, and the reason
    // shows in the footer.
    view->formatBar()->openLink();
    view->formatBar()->linkField()->setText("ftp://example.se");
    QTest::keyClick(view->formatBar()->linkField(), Qt::Key_Return);
    EXPECT_EQ(view->footer()->status()->text(), "That is not a web or mail address.");

    auto* mode = view->formatBar()->findChild<QComboBox*>();
    // Setting the index from code doesn't emit activated, which Qt keeps for a choice made by the
    // user, so the signal is emitted by hand below. Index 1 is plain text.
    mode->setCurrentIndex(1);
    emit mode->activated(1);
    EXPECT_FALSE(view->formatBar()->isVisible());
    ASSERT_TRUE(testing::processEventsUntil([&] { return stored(id)->isPlain; }, 5s));
    // Switching to plain text drops the stored HTML, so the bold, italic and underline above don't
    // survive it.
    EXPECT_FALSE(stored(id)->bodyHtml);
}

TEST_F(ComposeWindowTest, TheEditorChecksSpellingInEnglishAndSwedish)
{
    ComposeView* view = open(newDraft());
    ASSERT_TRUE(view);
    // The highlighter is a child of the document, so it is looked up there and not on the editor.
    auto* spelling = view->editor()->document()->findChild<SpellHighlighter*>();
    ASSERT_TRUE(spelling);
    EXPECT_TRUE(spelling->misspelled("offfer"));
    // "offer" is English and "offert" Swedish. Both pass, so a word counts as misspelled only when
    // neither language knows it.
    EXPECT_FALSE(spelling->misspelled("offer"));
    EXPECT_FALSE(spelling->misspelled("offert"));
    // Numbers, addresses, names with an underscore and the empty word are left out of the check
    // altogether, so they can't be marked in any language.
    for (const char* word : {"2024", "asa@example.se", "x_y", ""}) {
        EXPECT_FALSE(SpellHighlighter::checked(word)) << word;
    }
    EXPECT_THAT(spelling->suggestions("offfer"), ::testing::Contains(QString("offer")));
}

TEST_F(ComposeWindowTest, DroppedFilesBecomeTheDraftsFilesAndLinksAreNot)
{
    const std::int64_t id = newDraft();
    ComposeView* view = open(id);
    ASSERT_TRUE(view);
    const auto file = folder.path() / "offert.pdf";
    std::ofstream(file) << "%PDF-1.4";
    QMimeData data;
    // One local file and one web link in the same drop; only the first may become an attachment.
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(file.string())), QUrl("https://example.se/x.pdf")});
    // The drag enters before it drops, as with a real mouse. Both events point at the data above,
    // which has to stay alive until the drop is handled.
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->editor()->viewport(), &enter);
    QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->editor()->viewport(), &drop);
    ASSERT_EQ(view->session().attachments().size(), 1u);
    EXPECT_EQ(view->session().attachments()[0].filename, "offert.pdf");
    // Asks whether the strip would show if the view did, so the answer holds even when the window
    // isn't on screen.
    EXPECT_TRUE(view->attachmentStrip()->isVisibleTo(view));
}

TEST_F(ComposeWindowTest, AnAttachmentWhoseFileIsGoneShowsAsMissingAndCanBeRemoved)
{
    const std::int64_t id = newDraft();
    const auto directory = NewDraft::newDraftDirectory(model->context().dataDirectory());
    ASSERT_TRUE(directory);
    // Only directory "1" is made. The draft below also names a file in "2", which is therefore
    // gone from the start.
    std::filesystem::create_directories(*directory / "1");
    std::ofstream(*directory / "1" / "kvar.pdf") << "%PDF";
    // The stored draft is copied, changed and written back whole, so its other fields stay as they
    // were. This has to happen before the window opens, as the window shows the draft it loads.
    Draft draft = *stored(id);
    draft.filesDirectory = directory->string();
    draft.attachments = {{"A", "borta.pdf", "application/pdf", std::nullopt, (*directory / "2" / "borta.pdf").string(), 4},
        {"B", "kvar.pdf", "application/pdf", std::nullopt, (*directory / "1" / "kvar.pdf").string(), 4}};
    DraftStore(*store).updateDraft(draft, false);

    ComposeView* view = open(id);
    ASSERT_TRUE(view);
    // Looks the labels up on each call, since removing a file changes which chips there are. One
    // text per chip.
    const auto sizes = [&] {
        QStringList texts;
        for (const QLabel* label : view->attachmentStrip()->findChildren<QLabel*>("composeChipSize")) {
            texts.push_back(label->text());
        }
        return texts;
    };
    ASSERT_EQ(sizes().size(), 2);
    EXPECT_EQ(sizes().count(qtTrId("compose.attach.missing")), 1);
    QToolButton* remove = nullptr;
    for (QToolButton* button : view->attachmentStrip()->findChildren<QToolButton*>()) {
        if (button->accessibleName() == qtTrId("compose.attach.remove ").arg("borta.pdf")) {
            remove = button;
        }
    }
    ASSERT_TRUE(remove);
    QTest::mouseClick(remove, Qt::LeftButton);
    // The removal is saved after the click, so the store is polled until one attachment is left.
    ASSERT_TRUE(testing::processEventsUntil([&] { return stored(id)->attachments.size() == 1; }, 10s));
    EXPECT_EQ(stored(id)->attachments[0].id, "B");
    EXPECT_EQ(sizes().count(qtTrId("compose.attach.missing")), 0);
    // Removing one attachment must leave the other one's file on disk.
    EXPECT_TRUE(std::filesystem::exists(*directory / "1" / "kvar.pdf"));
}

TEST_F(ComposeWindowTest, AChipsToolTipShowsTheFileNameAsWritten)
{
    const std::int64_t id = newDraft();
    const auto directory = NewDraft::newDraftDirectory(model->context().dataDirectory());
    ASSERT_TRUE(directory);
    // The first two names hold markup that Qt would take for rich text in a tooltip, losing the
    // tags from view. The last is a plain name for comparison.
    const QString names[] = {QStringLiteral("<b>x</b><img src='/etc/x'>"), QStringLiteral("<i>Eve</i> & Bob.pdf"),
        QStringLiteral("offert.pdf")};
    Draft draft = *stored(id);
    draft.filesDirectory = directory->string();
    for (const QString& name : names) {
        // The count so far serves as both the attachment's id and its directory name: "0", "1" and
        // "2". The files are never created, as only the names matter here.
        const std::string key = std::to_string(draft.attachments.size());
        draft.attachments.push_back(
            {key, name.toStdString(), "application/pdf", std::nullopt, (*directory / key / "file").string(), 4});
    }
    DraftStore(*store).updateDraft(draft, false);

    ComposeView* view = open(id);
    ASSERT_TRUE(view);
    QStringList shown;
    for (const QLabel* label : view->attachmentStrip()->findChildren<QLabel*>("composeChipName")) {
        shown.push_back(testing::shownToolTip(label->toolTip()));
    }
    // Joining each list into one string checks number, order and spelling at once, and a failure
    // prints both lists in full.
    EXPECT_EQ(
        shown.join(u'\n').toStdString(), QStringList(std::begin(names), std::end(names)).join(u'\n').toStdString());
}

TEST_F(ComposeWindowTest, TheAttachKeyOpensAFileDialogConfirmedWithAttach)
{
    ComposeView* view = open(newDraft());
    ASSERT_TRUE(view);
    QWidget* window = view->window();
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    // Answers the dialog once it is up: the button clicks a moment after its key.
    QString confirm;
    // A repeating timer, because it isn't known when the dialog comes up. Ticks before that find
    // no file dialog and do nothing, and the timer also runs while the dialog has its own event
    // loop.
    QTimer answer;
    answer.setInterval(20);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            // The label is read before the dialog is dismissed. Rejecting it is the same as
            // cancelling, so no file may be attached.
            confirm = dialog->labelText(QFileDialog::Accept);
            dialog->reject();
        }
    });
    answer.start();
    QTest::keyClick(window->windowHandle(), Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(testing::processEventsUntil([&] { return !confirm.isEmpty(); }, 5s));
    answer.stop();
    EXPECT_EQ(confirm, qtTrId("compose.attach.prompt"));
    EXPECT_TRUE(view->session().attachments().empty()) << "cancelled";
}

TEST_F(ComposeWindowTest, FilesAbove25MillionBytesInAllShowTheSizeWarningWithItsSymbol)
{
    ComposeView* view = open(newDraft());
    ASSERT_TRUE(view);
    // Writes one byte and then stretches the file to the wanted size, so no 25 million bytes have
    // to be written. The stream is a temporary and is closed before the resize.
    const auto sized = [&](const char* name, std::uintmax_t bytes) {
        const auto file = folder.path() / name;
        std::ofstream(file).put('x');
        std::filesystem::resize_file(file, bytes);
        return QString::fromStdString(file.string());
    };
    ComposeAttachmentStrip* strip = view->attachmentStrip();
    // 24,999,999 + 1 is exactly 25,000,000, which is still within the limit.
    view->session().addFiles({sized("film.mov", 24'999'999), sized("note.txt", 1)}, false);
    ASSERT_EQ(view->session().attachments().size(), 2u);
    EXPECT_FALSE(strip->sizeWarning()->isVisibleTo(view)) << "exactly 25,000,000 bytes";
    // One more byte makes 25,000,001. No single file is above the limit, so this shows that the
    // sum is what counts.
    view->session().addFiles({sized("more.txt", 1)}, false);
    ASSERT_TRUE(strip->sizeWarning()->isVisibleTo(view));
    const auto* symbol = strip->sizeWarning()->findChild<QLabel*>("symbol");
    ASSERT_TRUE(symbol);
    EXPECT_EQ(symbol->property("symbol").toString(), "exclamationmark.triangle");
    EXPECT_TRUE(strip->sizeWarningText()->text().startsWith(qtTrId("compose.attach.large ").section('%', 0, 0)))
        << strip->sizeWarningText()->text().toStdString();
}

TEST_F(ComposeWindowTest, Screenshots)
{
    // The signature is stored before any draft is made, so it is there for the new messages as
    // well as the replies.
    SignatureStore(*store).setSignature("Åsa Lind\nLind & Berg AB", account);
    const std::int64_t inbox = addMailbox(account, "INBOX", MailboxRole::inbox);
    const std::int64_t parent = addMessage(account, inbox, [](Message& message) {
        message.subject = "Offert";
        message.snippet = "Hej Åsa, här kommer offerten vi talade om.";
    });
    for (const auto& [language, locale] :
        {std::pair{"en", QLocale(QLocale::English)}, std::pair{"sv", QLocale(QLocale::Swedish, QLocale::Sweden)}}) {
        // The language is switched before the windows of this round are opened, so that they are
        // built with its texts.
        Translations::install(*QCoreApplication::instance(), locale);
        ComposeView* fresh = open(newDraft());
        ASSERT_TRUE(fresh);
        fresh->window()->resize(720, 600);
        QTest::keyClicks(fresh->header()->toField(), "bo@example.org");
        QTest::keyClicks(fresh->header()->subjectField(), "Offert");
        QTest::keyClicks(fresh->editor(), "Thanks for the offfer, see www.example.se");
        QTextCursor word = fresh->editor()->textCursor();
        word.movePosition(QTextCursor::StartOfBlock);
        // Selects the first word, "Thanks", together with the space after it, since the move ends
        // where the next word begins. The click below makes it bold for the picture.
        word.movePosition(QTextCursor::NextWord, QTextCursor::KeepAnchor);
        fresh->editor()->setTextCursor(word);
        QTest::mouseClick(fresh->formatBar()->findChildren<QToolButton*>().at(0), Qt::LeftButton);
        testing::saveShot(*fresh->window(), (std::string("compose-new-") + language).c_str());
        testing::saveShot(*fresh->formatBar(), (std::string("compose-format-bar-") + language).c_str());

        QStringList files;
        for (const char* name : {"offert-2025.pdf", "ritning.png", "installera.exe"}) {
            const auto path = folder.path() / name;
            std::ofstream(path) << std::string(120'000, 'x');
            files.push_back(QString::fromStdString(path.string()));
        }
        fresh->session().addFiles(files, false);
        testing::saveShot(*fresh->attachmentStrip(), (std::string("compose-attachments-") + language).c_str());
        fresh->window()->close();

        // The outer optional tells whether the callback has run, the inner one holds the draft's
        // id. Waiting on the outer one alone ends the wait even if no draft was made.
        std::optional<std::optional<std::int64_t>> reply;
        model->newDraft(ComposeKind::reply, parent, nullptr, [&](std::optional<std::int64_t> id) { reply = id; });
        ASSERT_TRUE(testing::processEventsUntil([&] { return reply.has_value(); }, 10s));
        ComposeView* answer = open(**reply);
        ASSERT_TRUE(answer);
        answer->window()->resize(720, 600);
        testing::saveShot(*answer->window(), (std::string("compose-reply-") + language).c_str());
        answer->window()->close();
    }
    // The translation belongs to the whole application, so English is put back for the tests that
    // run after this one.
    Translations::install(*QCoreApplication::instance(), QLocale(QLocale::English));
}

}  // namespace
}  // namespace corvane
