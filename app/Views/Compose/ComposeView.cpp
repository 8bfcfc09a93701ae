/*
 * Puts the compose widgets together around one session and reacts to its changed signal, which
 * runs refresh() and then closeWhenFinished(). A send goes through sendAt() to the session, which
 * may raise a question instead of queueing the message. refresh() notices that and posts the
 * matching dialog, whose answer clears the question and may repeat the send with the time kept in
 * scheduledAt_. The session is held by reference and must outlive the view.
 */
#include "Views/Compose/ComposeView.h"

#include "App/Compose/ComposeSession.h"
#include "Views/Alerts.h"
#include "Views/Compose/ComposeAttachmentStrip.h"
#include "Views/Compose/ComposeEditor.h"
#include "Views/Compose/ComposeFooter.h"
#include "Views/Compose/ComposeFormatBar.h"
#include "Views/Compose/ComposeHeader.h"
#include "Views/Compose/TemplatePicker.h"

#include <QDragEnterEvent>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

namespace corvane {

namespace {

// A plain frame line is drawn in the foreground colour, so the style sheet's color sets the line
// itself.
QFrame* divider()
{
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setStyleSheet("color: palette(mid);");
    return line;
}

// Picks the local paths out of dragged data. Web links are left out, and data without URLs gives
// an empty list.
QStringList localFiles(const QMimeData* data)
{
    QStringList paths;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile()) {
            paths.push_back(url.toLocalFile());
        }
    }
    return paths;
}

}  // namespace

ComposeView::ComposeView(
    ComposeSession& session, RecipientSuggestions& suggestions, std::function<void()> dismiss, QWidget* parent)
    : QWidget(parent)
    , session_(session)
    , dismiss_(std::move(dismiss))
{
    setAcceptDrops(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    header_ = new ComposeHeader(session_, suggestions);
    editor_ = new ComposeEditor(session_);
    formatBar_ = new ComposeFormatBar(session_, *editor_);
    formatDivider_ = divider();
    strip_ = new ComposeAttachmentStrip(session_);
    // The four commands are matched by position: template, discard, attach, send.
    footer_ = new ComposeFooter(session_,
        {[this] { openTemplatePicker(); }, [this] { discard(); }, [this] { attach(); }, [this] { send(); }});

    findBar_ = new QWidget;
    auto* find = new QHBoxLayout(findBar_);
    find->setContentsMargins(12, 4, 12, 4);
    findField_ = new QLineEdit;
    findField_->setPlaceholderText(qtTrId("compose.find"));
    findField_->setAccessibleName(qtTrId("compose.find"));
    findField_->setClearButtonEnabled(true);
    find->addWidget(findField_);
    findBar_->hide();
    // Searches on from the cursor. If the only match lies before it, the first find() fails and
    // the second, from the start, reaches it; if there is no match at all, the cursor is left at
    // the start.
    connect(findField_, &QLineEdit::returnPressed, this, [this] {
        if (!editor_->find(findField_->text())) {
            // From the top again.
            editor_->moveCursor(QTextCursor::Start);
            editor_->find(findField_->text());
        }
    });
    auto* openFind = new QShortcut(QKeySequence::Find, this);
    connect(openFind, &QShortcut::activated, this, [this] {
        findBar_->show();
        findField_->setFocus();
        findField_->selectAll();
    });
    // The widget context limits this shortcut to the find field's own focus, so Escape pressed in
    // the editor does not trigger it.
    auto* closeFind = new QShortcut(QKeySequence(Qt::Key_Escape), findField_, nullptr, nullptr, Qt::WidgetShortcut);
    connect(closeFind, &QShortcut::activated, this, [this] {
        findBar_->hide();
        editor_->setFocus();
    });

    column->addWidget(header_);
    column->addWidget(divider());
    column->addWidget(formatBar_);
    column->addWidget(formatDivider_);
    column->addWidget(editor_, 1);
    column->addWidget(findBar_);
    column->addWidget(strip_);
    column->addWidget(divider());
    column->addWidget(footer_);
    // Slots run in the order they are connected, so the widgets show the new state before the
    // window may close.
    connect(&session_, &ComposeSession::changed, this, &ComposeView::refresh);
    connect(&session_, &ComposeSession::changed, this, &ComposeView::closeWhenFinished);
    refresh();
}

TemplatePicker* ComposeView::templatePicker() const
{
    return picker_;
}

// Does nothing while a picker is open. picker_ is a QPointer and turns null when the closed picker
// is deleted, which lets the next call open a new one.
void ComposeView::openTemplatePicker()
{
    if (picker_) {
        return;
    }
    auto* picker = new TemplatePicker({[this](const TemplateText& chosen) {
                                           QTextCursor cursor = editor_->textCursor();
                                           // The count tells whether the insertion changed the
                                           // body's length. An empty document counts 1, for its
                                           // closing paragraph mark; inserting "Hello" makes it 6,
                                           // and the editor then takes over the moved cursor and
                                           // the focus. With an equal count both stay as they
                                           // were.
                                           const int before = cursor.document()->characterCount();
                                           session_.insertTemplate(cursor, chosen);
                                           picker_->close();
                                           if (cursor.document()->characterCount() != before) {
                                               editor_->setTextCursor(cursor);
                                               editor_->setFocus();
                                           }
                                       },
                                          templateSource_.manage},
        this);
    picker->setAttribute(Qt::WA_DeleteOnClose);
    picker_ = picker;
    if (templateSource_.load) {
        // The picker is passed as the receiver of the answer as well as captured, since it may be
        // closed before the templates arrive.
        templateSource_.load(picker, [picker](std::vector<TemplateText> templates) {
            picker->setTemplates(std::move(templates));
        });
    }
    // The picker is sized first, because its height decides where it goes: its bottom edge meets
    // the button's top edge. With a height of 300 and the button at y 700 on the screen, it opens
    // at y 400.
    QPushButton* anchor = footer_->templateButton();
    picker->adjustSize();
    picker->move(anchor->mapToGlobal(QPoint(0, -picker->sizeHint().height())));
    picker->show();
    picker->searchField()->setFocus();
}

void ComposeView::refresh()
{
    header_->refresh();
    strip_->refresh();
    footer_->refresh();
    editor_->updateMode();
    formatBar_->setVisible(!session_.isPlain());
    formatDivider_->setVisible(!session_.isPlain());
    const QString subject = session_.subject();
    window()->setWindowTitle(subject.isEmpty() ? qtTrId("compose.windowTitle") : subject);
    // refresh() runs inside the session's changed signal, possibly in the middle of send(). The
    // zero timer lets that call return before a dialog starts its own event loop. If both
    // questions are raised, the sender comes first.
    if (!asking_ && session_.confirmWarning()) {
        QTimer::singleShot(0, this, &ComposeView::askAboutSender);
    } else if (!asking_ && session_.attachmentReminder()) {
        QTimer::singleShot(0, this, &ComposeView::askAboutAttachment);
    }
    // Remembers that a question is already posted, so further changes while it is open do not post
    // a second one. The first refresh with neither question raised sets it back to false, and a
    // later send can ask again.
    asking_ = session_.confirmWarning() || session_.attachmentReminder();
}

void ComposeView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Only the first showing places the focus: in To when it is empty, otherwise in the body.
    // Showing the window again leaves the focus alone.
    if (!focused_) {
        focused_ = true;
        if (session_.to().isEmpty()) {
            header_->toField()->setFocus();
        } else {
            editor_->setFocus();
        }
    }
}

// A drag without a local file is not accepted here.
void ComposeView::dragEnterEvent(QDragEnterEvent* event)
{
    if (!localFiles(event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
    }
}

void ComposeView::dropEvent(QDropEvent* event)
{
    // Each file on its own, as an ordinary attachment; anything that is no file is skipped.
    for (const QString& path : localFiles(event->mimeData())) {
        session_.addFiles({path}, false);
    }
    event->acceptProposedAction();
}

void ComposeView::send()
{
    sendAt(std::nullopt);
}

bool ComposeView::sendAt(std::optional<std::chrono::system_clock::time_point> at)
{
    // Returning before scheduledAt_ is written keeps the time of the send already under way for
    // its questions.
    if (session_.isSending()) {
        return false;
    }
    // The questions that may follow send the same way.
    scheduledAt_ = at;
    const bool queued = session_.send(false, at);
    // Covers a send that ends the draft at once; a later end arrives through the changed signal.
    closeWhenFinished();
    return queued;
}

void ComposeView::closeWhenFinished()
{
    // A send may end the draft later, when the store answers; the window stays open until then
    // and, on a refusal, shows why.
    if (session_.finished() && !dismissed_ && dismiss_) {
        // Set before the call, because both the changed signal and the code after a send lead
        // here, and closing must be asked for once.
        dismissed_ = true;
        dismiss_();
    }
}

void ComposeView::attach()
{
    QFileDialog dialog(this, qtTrId("compose.attach"));
    dialog.setObjectName(QStringLiteral("composeAttachDialog"));
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setLabelText(QFileDialog::Accept, qtTrId("compose.attach.prompt"));
    // Cancelling leaves the session untouched. The chosen files go over in one call, unlike
    // dropped ones.
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
        session_.addFiles(dialog.selectedFiles(), false);
    }
}

void ComposeView::discard()
{
    auto* box = Alerts::warning(qtTrId("compose.discard.title"), qtTrId("compose.discard.message"), this);
    auto* confirm = box->addButton(qtTrId("compose.discard.confirm"), QMessageBox::DestructiveRole);
    box->addButton(QMessageBox::Cancel);
    box->exec();
    // Any answer but the confirm button, Escape included, keeps the draft. The clicked button is
    // read before the box is given up for deletion.
    const bool confirmed = box->clickedButton() == confirm;
    box->deleteLater();
    if (confirmed) {
        session_.discard();
        closeWhenFinished();
    }
}

void ComposeView::askAboutSender()
{
    // This call was posted by refresh(), and the question may have been settled since.
    if (!session_.confirmWarning()) {
        return;
    }
    const auto warning = session_.senderWarning();
    auto* box = Alerts::warning(
        qtTrId("compose.warning.confirmTitle ").arg(QString::fromStdString(session_.selected().email)),
        warning ? warning->text : QString(), this);
    auto* sendAnyway = box->addButton(qtTrId("compose.warning.sendAnyway"), QMessageBox::AcceptRole);
    QAbstractButton* useExpected = nullptr;
    if (const auto& expected = session_.expected()) {
        useExpected = box->addButton(
            qtTrId("compose.warning.useExpected ").arg(QString::fromStdString(expected->email)), QMessageBox::ActionRole);
    }
    box->addButton(qtTrId("compose.cancel"), QMessageBox::RejectRole);
    box->exec();
    QAbstractButton* clicked = box->clickedButton();
    box->deleteLater();
    // Cleared whatever the answer, so Cancel too ends the question and leaves the draft open.
    session_.dismissWarning();
    if (clicked == sendAnyway) {
        // Repeats the send at the time first asked for, with true in place of sendAt()'s false now
        // that the user has accepted the sender.
        session_.send(true, scheduledAt_);
        closeWhenFinished();
    } else if (useExpected && clicked == useExpected && session_.expected()) {
        session_.select(*session_.expected());
    }
}

void ComposeView::askAboutAttachment()
{
    // Posted like the sender question, so the state is checked again.
    if (!session_.attachmentReminder()) {
        return;
    }
    auto* box = Alerts::warning(
        qtTrId("compose.attachmentReminder.title"), qtTrId("compose.attachmentReminder.message"), this);
    auto* attachButton = box->addButton(qtTrId("compose.attachmentReminder.attach"), QMessageBox::ActionRole);
    auto* without = box->addButton(qtTrId("compose.attachmentReminder.sendWithout"), QMessageBox::AcceptRole);
    box->addButton(qtTrId("compose.cancel"), QMessageBox::RejectRole);
    box->exec();
    QAbstractButton* clicked = box->clickedButton();
    box->deleteLater();
    session_.dismissAttachmentReminder();
    // Choosing to attach opens the file dialog and sends nothing.
    if (clicked == attachButton) {
        attach();
    } else if (clicked == without) {
        // The session is told of the choice first, then asked to send again with the kept time.
        session_.sendWithoutAttachment();
        session_.send(false, scheduledAt_);
        closeWhenFinished();
    }
}

}  // namespace corvane
