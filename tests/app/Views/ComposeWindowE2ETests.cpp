// Writing a reply in the compose window, driven as a user drives it, against a private Dovecot
// with its submission service and an SMTP sink: the message that goes out after the undo window
// has the typed text, the bold word, the dropped file and its parent's id.
#include "App/Compose/ComposeSession.h"
#include "App/ListSelection.h"
#include "ComposeServersTest.h"
#include "Compose/DraftStore.h"
#include "Views/Compose/ComposeAttachmentStrip.h"
#include "Views/Compose/ComposeEditor.h"
#include "Views/Compose/ComposeFooter.h"
#include "Views/Compose/ComposeFormatBar.h"
#include "Views/Compose/ComposeView.h"
#include "Views/Compose/ComposeWindow.h"
#include "Views/WindowRegistry.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <fstream>

namespace corvane {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;

// The decoded text of every base64 part of a message.
std::string decodedParts(const std::string& content)
{
    // The blank line at the end of the marker means it matches only where the encoding is the
    // part's last header, so the body starts right after it.
    static const std::string marker = "Content-Transfer-Encoding: base64\r\n\r\n";
    std::string decoded;
    // A part ends at the next boundary line. If none follows, the rest of the message is taken.
    // The decoder skips the line breaks inside the base64, so a wrapped body needs no joining
    // first. The decoded parts follow one another in one string with nothing between them.
    for (auto at = content.find(marker); at != std::string::npos; at = content.find(marker, at + 1)) {
        const auto start = at + marker.size();
        const auto end = content.find("\r\n--", start);
        decoded += QByteArray::fromBase64(QByteArray::fromStdString(content.substr(start, end - start))).toStdString();
    }
    return decoded;
}

class ComposeWindowE2ETest : public testing::ComposeServersTest {
protected:
    void TearDown() override
    {
        // The windows close, and their sessions save, while the model is still there.
        registry.reset();
        // Runs what the closing windows queued before the base class tears down.
        testing::processPendingEvents();
        ComposeServersTest::TearDown();
    }

    // The registry is built with the fixture, before the model is started. That works because the
    // function reads the model only when a window is opened.
    std::unique_ptr<WindowRegistry> registry
        = std::make_unique<WindowRegistry>([this](std::int64_t draftId) { return new ComposeWindow(*model, draftId); });
};

TEST_F(ComposeWindowE2ETest, AReplyWrittenInTheWindowGoesOutWithItsFormattingAndFile)
{
    // The parent has to be in the store before it can be answered; the next line takes its id
    // unchecked.
    ASSERT_TRUE(testing::processEventsUntil([&] { return messageId("offert").has_value(); }, 30s));
    const std::int64_t parent = *messageId("offert");
    model->draftStarter().setOpenWindow([this](std::int64_t draftId) { registry->openCompose(draftId); });

    // The reader's reply button runs the reply command on the shown, selected message.
    model->list().setSelectedMessageIds({parent});
    // The command creates the draft and hands its id to the function set above, which opens the
    // window through this test's registry.
    model->commands().perform(ShortcutAction::reply);
    ComposeWindow* content = nullptr;
    ASSERT_TRUE(testing::processEventsUntil(
        [&] {
            // The window is there before its draft is loaded, and until then it has no view, so
            // both are waited for.
            for (QWidget* window : QApplication::topLevelWidgets()) {
                if (auto* found = window->findChild<ComposeWindow*>(); found && found->view()) {
                    content = found;
                }
            }
            return content != nullptr;
        },
        30s));
    ComposeView* view = content->view();
    const std::int64_t draftId = content->draftId();
    // The pointer clears itself when the window is destroyed, which is how the test sees that
    // sending closed it.
    QPointer<QWidget> window = view->window();

    ComposeEditor* editor = view->editor();
    // The typed text goes above whatever the reply already holds.
    editor->moveCursor(QTextCursor::Start);
    QTest::keyClicks(editor, "Thanks for the offer");
    QTextCursor word = editor->textCursor();
    // After the typing the cursor stands behind "offer", so one word back with the anchor kept
    // selects just that word. The cursor is a copy and has to be set on the editor again to take
    // effect.
    word.movePosition(QTextCursor::PreviousWord, QTextCursor::KeepAnchor);
    editor->setTextCursor(word);
    // The first button in the bar is bold.
    QTest::mouseClick(view->formatBar()->findChildren<QToolButton*>().at(0), Qt::LeftButton);

    const auto file = folder.path() / "offert.pdf";
    std::ofstream(file) << "%PDF-1.4 offert";
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(file.string()))});
    // A drop is preceded by a drag entering, as with a real mouse. Both events only point at the
    // data, which must outlive them.
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(editor->viewport(), &enter);
    QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(editor->viewport(), &drop);
    ASSERT_EQ(view->session().attachments().size(), 1u);
    EXPECT_TRUE(view->attachmentStrip()->isVisible());

    QTest::mouseClick(view->footer()->sendButton(), Qt::LeftButton);
    ASSERT_TRUE(testing::processEventsUntil([&] { return window.isNull(); }, 5s)) << "sending closes the window";
    EXPECT_EQ(model->pendingSends().entries().size(), 1u);
    EXPECT_TRUE(servers->sink().messages().empty()) << "nothing leaves inside the undo window";
    // Allows for the undo window to run out and for the delivery after it.
    ASSERT_TRUE(testing::processEventsUntil([&] { return !servers->sink().messages().empty(); }, 60s));
    // The draft may outlast the delivery by a moment, so its removal gets a wait of its own.
    ASSERT_TRUE(testing::processEventsUntil([&] { return !DraftStore(*store).draft(draftId); }, 30s));

    const auto received = servers->sink().messages();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].recipients, std::vector<std::string>{"bo@example.org"});
    EXPECT_THAT(received[0].content, HasSubstr("\r\nIn-Reply-To: <offert@example.org>\r\n"));
    const std::string parts = decodedParts(received[0].content);
    // This can only match the plain text body: in the HTML one a tag stands between "the " and
    // "offer".
    EXPECT_THAT(parts, HasSubstr("Thanks for the offer\r\n"));
    EXPECT_THAT(parts, HasSubstr("Thanks for the <b>offer</b>"));
    EXPECT_THAT(parts, HasSubstr("%PDF-1.4 offert"));
    EXPECT_THAT(received[0].content, HasSubstr("Content-Disposition: attachment; filename=\"offert.pdf\""));
}

}  // namespace
}  // namespace corvane
