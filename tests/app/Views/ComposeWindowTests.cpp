// The compose window over a started model: one window per draft, closing saves or throws away,
// discarding asks first, the format bar formats the body, plain text hides it.
#include "App/Compose/ComposeSession.h"
#include "Compose/DraftStore.h"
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

#include <QApplication>
#include <QCoreApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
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

    std::optional<Draft> stored(std::int64_t id) { return DraftStore(*store).draft(id); }

};

TEST_F(ComposeWindowTest, OneWindowPerDraftRaisedWhenAskedAgain)
{
    const std::int64_t first = newDraft();
    const std::int64_t second = newDraft();
    QWidget* window = registry->openCompose(first);
    EXPECT_EQ(registry->openCompose(first), window);
    EXPECT_NE(registry->openCompose(second), window);
    ComposeView* view = open(first);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->window()->windowTitle(), "New Message");
    QTest::keyClicks(view->header()->subjectField(), "Offert");
    EXPECT_EQ(view->window()->windowTitle(), "Offert");
    EXPECT_TRUE(view->header()->toField()->hasFocus() || !view->window()->isActiveWindow());
    EXPECT_GE(window->minimumWidth(), 560);

    auto* missing = registry->openCompose(first + 1000)->findChild<ComposeWindow*>();
    ASSERT_TRUE(testing::processEventsUntil([&] { return missing->missing(); }, 10s));
    EXPECT_FALSE(missing->view());
}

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
    ASSERT_TRUE(testing::processEventsUntil([&] { return stored(written)->bodyText == "Hej Bo\n"; }, 5s));
    EXPECT_EQ(stored(written)->to.size(), 1u);

    ASSERT_TRUE(open(untouched));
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
    const auto answer = [](bool confirm) {
        QTimer::singleShot(50, [confirm] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_TRUE(box);
            for (QAbstractButton* button : box->buttons()) {
                if ((box->buttonRole(button) == QMessageBox::DestructiveRole) == confirm) {
                    button->click();
                    return;
                }
            }
        });
    };
    answer(false);
    view->discard();
    testing::processPendingEvents();
    EXPECT_FALSE(window.isNull()) << "cancelled: the window stays";
    answer(true);
    view->discard();
    ASSERT_TRUE(testing::processEventsUntil([&] { return window.isNull(); }, 5s));
    EXPECT_TRUE(testing::processEventsUntil([&] { return !stored(id); }, 5s));
}

TEST_F(ComposeWindowTest, FormatBarFormatsTheSelectionAndPlainTextHidesIt)
{
    const std::int64_t id = newDraft();
    ComposeView* view = open(id);
    ASSERT_TRUE(view);
    QTest::keyClicks(view->editor(), "Hej du");
    QTextCursor cursor = view->editor()->textCursor();
    cursor.movePosition(QTextCursor::PreviousWord, QTextCursor::KeepAnchor);
    view->editor()->setTextCursor(cursor);
    auto* bold = view->formatBar()->findChildren<QToolButton*>().at(0);
    EXPECT_EQ(bold->toolTip(), "Bold (Ctrl+B)");
    QTest::mouseClick(bold, Qt::LeftButton);
    ASSERT_TRUE(testing::processEventsUntil(
        [&] { return stored(id)->bodyHtml && stored(id)->bodyHtml->find("<b>du</b>") != std::string::npos; }, 5s));

    // The editor's keys do what the buttons do: Ctrl+I and Ctrl+U on the word, Ctrl+B once more
    // takes the bold away.
    view->window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view->window()));
    view->editor()->setFocus();
    for (const Qt::Key key : {Qt::Key_I, Qt::Key_U, Qt::Key_B}) {
        QTest::keyClick(view->editor(), key, Qt::ControlModifier);
    }
    // The format of the word's last letter, "u".
    QTextCursor word = view->editor()->document()->find(QStringLiteral("du"));
    ASSERT_FALSE(word.isNull());
    word.setPosition(word.selectionEnd());
    const QTextCharFormat format = word.charFormat();
    EXPECT_TRUE(format.fontItalic());
    EXPECT_TRUE(format.fontUnderline());
    EXPECT_LT(format.fontWeight(), QFont::Bold);
    EXPECT_EQ(view->editor()->toPlainText().trimmed(), "Hej du");

    view->formatBar()->openLink();
    view->formatBar()->linkField()->setText("ftp://example.se");
    QTest::keyClick(view->formatBar()->linkField(), Qt::Key_Return);
    EXPECT_EQ(view->footer()->status()->text(), "That is not a web or mail address.");

    auto* mode = view->formatBar()->findChild<QComboBox*>();
    mode->setCurrentIndex(1);
    emit mode->activated(1);
    EXPECT_FALSE(view->formatBar()->isVisible());
    ASSERT_TRUE(testing::processEventsUntil([&] { return stored(id)->isPlain; }, 5s));
    EXPECT_FALSE(stored(id)->bodyHtml);
}

TEST_F(ComposeWindowTest, TheEditorChecksSpellingInEnglishAndSwedish)
{
    ComposeView* view = open(newDraft());
    ASSERT_TRUE(view);
    auto* spelling = view->editor()->document()->findChild<SpellHighlighter*>();
    ASSERT_TRUE(spelling);
    EXPECT_TRUE(spelling->misspelled("offfer"));
    EXPECT_FALSE(spelling->misspelled("offer"));
    EXPECT_FALSE(spelling->misspelled("offert"));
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
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(file.string())), QUrl("https://example.se/x.pdf")});
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->editor()->viewport(), &enter);
    QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->editor()->viewport(), &drop);
    ASSERT_EQ(view->session().attachments().size(), 1u);
    EXPECT_EQ(view->session().attachments()[0].filename, "offert.pdf");
    EXPECT_TRUE(view->attachmentStrip()->isVisibleTo(view));
}

TEST_F(ComposeWindowTest, Screenshots)
{
    SignatureStore(*store).setSignature("Åsa Lind\nLind & Berg AB", account);
    const std::int64_t inbox = addMailbox(account, "INBOX", MailboxRole::inbox);
    const std::int64_t parent = addMessage(account, inbox, [](Message& message) {
        message.subject = "Offert";
        message.snippet = "Hej Åsa, här kommer offerten vi talade om.";
    });
    for (const auto& [language, locale] :
        {std::pair{"en", QLocale(QLocale::English)}, std::pair{"sv", QLocale(QLocale::Swedish, QLocale::Sweden)}}) {
        Translations::install(*QCoreApplication::instance(), locale);
        ComposeView* fresh = open(newDraft());
        ASSERT_TRUE(fresh);
        fresh->window()->resize(720, 600);
        QTest::keyClicks(fresh->header()->toField(), "bo@example.org");
        QTest::keyClicks(fresh->header()->subjectField(), "Offert");
        QTest::keyClicks(fresh->editor(), "Thanks for the offfer, see www.example.se");
        QTextCursor word = fresh->editor()->textCursor();
        word.movePosition(QTextCursor::StartOfBlock);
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

        std::optional<std::optional<std::int64_t>> reply;
        model->newDraft(ComposeKind::reply, parent, nullptr, [&](std::optional<std::int64_t> id) { reply = id; });
        ASSERT_TRUE(testing::processEventsUntil([&] { return reply.has_value(); }, 10s));
        ComposeView* answer = open(**reply);
        ASSERT_TRUE(answer);
        answer->window()->resize(720, 600);
        testing::saveShot(*answer->window(), (std::string("compose-reply-") + language).c_str());
        answer->window()->close();
    }
    Translations::install(*QCoreApplication::instance(), QLocale(QLocale::English));
}

}  // namespace
}  // namespace corvane
