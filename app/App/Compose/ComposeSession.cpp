/*
 * Joins one compose window to its draft: the controller holds the header fields and the sending
 * state, the document holds the body, and this class converts between their types and Qt's. Body
 * edits reach the controller through the editor document or reportFormatting(), and the
 * controller's callback comes back out as changed(). Apart from valid() and document(), the public
 * calls that read or edit the draft need an opened controller, so valid() has to be checked first.
 * The destructor closes the draft.
 */
#include "App/Compose/ComposeSession.h"

#include "App/Compose/AutoLinks.h"
#include "App/Compose/ComposeDocument.h"
#include "App/Compose/EditorDocument.h"
#include "App/Compose/SessionBackend.h"
#include "Attachments/AttachmentExport.h"
#include "Compose/ComposeController.h"
#include "Compose/TemplateVariables.h"
#include "MIME/MIME.h"
#include "Compose/UndoSendSetting.h"
#include "Senders/SenderPolicy.h"

#include <QBuffer>
#include <QDate>
#include <QLocale>
#include <QCoreApplication>
#include <QImage>
#include <QPointer>

namespace corvane {

namespace {

QString text(const std::string& value)
{
    return QString::fromStdString(value);
}

}  // namespace

// The order matters: open the draft, load its body, then attach what listens to the document. With
// AutoLinks attached earlier, the loaded text would look like typing.
ComposeSession::ComposeSession(std::unique_ptr<SessionBackend> services, QObject* parent)
    : QObject(parent)
    , services_(std::move(services))
    , document_(std::make_unique<ComposeDocument>())
{
    controller_ = ComposeController::open(services_->draftId(),
        {services_->store(), services_->host(), services_->scheduler(), services_->clock()});
    // Without a controller the editor and the links stay null too, valid() is false, and the
    // session can only be destroyed.
    if (!controller_) {
        return;
    }
    document_->setBody(controller_->initialBody());
    // Otherwise the first undo in a fresh window would take away the loaded body.
    document_->clearUndoRedoStacks();
    editor_ = std::make_unique<EditorDocument>(
        *document_, [this] { controller_->bodyDidChange(); }, [this] { return editorCursor(); });
    controller_->attachEditor(editor_.get());
    links_ = std::make_unique<AutoLinks>(*document_);
    controller_->changed = [this] { emit changed(); };
    // A failed save can be reported after the window has gone; the guarded pointer turns such a
    // late report into nothing.
    QPointer<ComposeSession> self(this);
    services_->saveFailed = [self] {
        if (self && self->controller_) {
            self->controller_->saveDidFail();
        }
    };
}

// Closing comes first, while the controller can still read the body through the editor. Afterwards
// the members go in reverse order of declaration, so the links and the controller are destroyed
// before the editor, document and services they use.
ComposeSession::~ComposeSession()
{
    if (controller_) {
        close();
        controller_->attachEditor(nullptr);
        controller_->changed = nullptr;
    }
}

std::int64_t ComposeSession::draftId() const
{
    return controller_->draftId();
}

QTextDocument& ComposeSession::document()
{
    return *document_;
}

// Until a view has supplied its cursor through setEditorCursor(), images go to the end of the
// body.
QTextCursor ComposeSession::editorCursor() const
{
    if (cursor_) {
        return cursor_();
    }
    QTextCursor end(document_.get());
    end.movePosition(QTextCursor::End);
    return end;
}

QString ComposeSession::to() const
{
    return text(controller_->to());
}

QString ComposeSession::cc() const
{
    return text(controller_->cc());
}

QString ComposeSession::bcc() const
{
    return text(controller_->bcc());
}

QString ComposeSession::subject() const
{
    return text(controller_->subject());
}

void ComposeSession::setTo(const QString& value)
{
    controller_->setTo(value.toStdString());
}

void ComposeSession::setCc(const QString& value)
{
    controller_->setCc(value.toStdString());
}

void ComposeSession::setBcc(const QString& value)
{
    controller_->setBcc(value.toStdString());
}

// Emits changed() itself, unlike the three recipient setters above.
void ComposeSession::setSubject(const QString& value)
{
    controller_->setSubject(value.toStdString());
    emit changed();
}

bool ComposeSession::showCc() const
{
    return controller_->showCc();
}

bool ComposeSession::showBcc() const
{
    return controller_->showBcc();
}

void ComposeSession::revealCc()
{
    controller_->revealCc();
}

void ComposeSession::revealBcc()
{
    controller_->revealBcc();
}

// This and the next getters that return references give no copy: copy what has to outlive the
// session.
const std::vector<Account>& ComposeSession::accounts() const
{
    return controller_->accounts();
}

const std::vector<Identity>& ComposeSession::identities() const
{
    return controller_->identities();
}

const Identity& ComposeSession::selected() const
{
    return controller_->selected();
}

const std::optional<Identity>& ComposeSession::expected() const
{
    return controller_->expected();
}

std::optional<Account> ComposeSession::account(const Identity& identity) const
{
    return controller_->account(identity);
}

// The signal is needed because senderWarning() and accountId() both depend on the selection.
void ComposeSession::select(const Identity& identity)
{
    controller_->select(identity);
    emit changed();
}

// Worked out anew on each call from the selected and the expected sender, so there is no stored
// warning to keep up to date. No value means the choice needs no warning.
std::optional<SenderWarningText> ComposeSession::senderWarning() const
{
    const auto warning = SenderPolicy::warning(controller_->selected(), controller_->expected());
    if (!warning) {
        return std::nullopt;
    }
    const QString expected = text(warning->expected);
    const bool otherAccount = warning->kind == SenderPolicy::Warning::Case::otherAccount;
    return SenderWarningText{otherAccount ? qtTrId("compose.warning.otherAccount ").arg(expected)
                                          : qtTrId("compose.warning.otherAddress ").arg(expected),
        expected};
}

bool ComposeSession::isPlain() const
{
    return controller_->isPlain();
}

// The early return keeps a repeated call from stripping or reporting anything. Formatting is
// stripped before the controller changes mode, so it switches with a body that is already plain.
// Switching back to rich text does not bring the formatting back.
void ComposeSession::setPlain(bool plain)
{
    if (plain == controller_->isPlain()) {
        return;
    }
    if (plain) {
        FormattingCommands::stripFormatting(*document_);
    }
    controller_->setPlain(plain);
}

// The formatting commands say whether they altered anything; a command without effect must not
// count as an edit of the draft.
void ComposeSession::reportFormatting(bool edited)
{
    if (edited) {
        controller_->bodyDidChange();
    }
}

// This and the two toggles below do nothing in plain text mode, so a shortcut that still reaches
// them cannot bring formatting back.
void ComposeSession::toggleTrait(QTextCursor& cursor, Trait trait)
{
    if (!controller_->isPlain()) {
        reportFormatting(FormattingCommands::toggleTrait(cursor, trait));
    }
}

void ComposeSession::toggleLine(QTextCursor& cursor, Line line)
{
    if (!controller_->isPlain()) {
        reportFormatting(FormattingCommands::toggleLine(cursor, line));
    }
}

void ComposeSession::toggleList(QTextCursor& cursor)
{
    if (!controller_->isPlain()) {
        reportFormatting(FormattingCommands::toggleList(cursor));
    }
}

// There are three outcomes: an invalid link shows an error and leaves the draft unreported, a
// changed one is reported as an edit, and anything else does neither.
void ComposeSession::setLink(QTextCursor& cursor, const QString& link)
{
    if (controller_->isPlain()) {
        return;
    }
    const auto result = FormattingCommands::setLink(cursor, link);
    if (result == FormattingCommands::LinkResult::invalid) {
        controller_->showError("compose.error.link");
    }
    reportFormatting(result == FormattingCommands::LinkResult::changed);
}

std::vector<ComposeAttachment> ComposeSession::attachments() const
{
    std::vector<ComposeAttachment> result;
    for (const auto& attachment : controller_->attachments()) {
        // The risk check takes a mail attachment, so a probe with just the name is filled in: here
        // the file name alone decides whether a file is shown as risky.
        Attachment probe;
        probe.filename = attachment.filename;
        result.push_back({text(attachment.id), text(attachment.filename), attachment.size,
            AttachmentExport::isRisky(probe), controller_->isMissing(attachment)});
    }
    return result;
}

std::int64_t ComposeSession::totalAttachmentBytes() const
{
    return controller_->totalAttachmentBytes();
}

void ComposeSession::addFiles(const QStringList& paths, bool inlineInText)
{
    std::vector<std::filesystem::path> files;
    for (const QString& path : paths) {
        files.emplace_back(path.toStdString());
    }
    controller_->addFiles(files, inlineInText);
    // Sent whatever became of the files, so that the window also picks up an error the controller
    // may have set.
    emit changed();
}

void ComposeSession::removeAttachment(const QString& id)
{
    // An unknown id changes nothing. The loop ends right after the removal, because the list it
    // walks may have changed.
    for (const auto& attachment : controller_->attachments()) {
        if (text(attachment.id) == id) {
            controller_->removeAttachment(attachment);
            emit changed();
            return;
        }
    }
}

void ComposeSession::insertTemplate(QTextCursor& cursor, const TemplateText& chosen)
{
    const std::vector<EmailAddress> recipients = MIME::parseAddressList(controller_->to());
    // With no recipient yet, the first name is rendered from no value. The date is today's in the
    // user's locale and long format, fixed as text at this moment.
    const TemplateVariables::Context context{
        .firstName = TemplateVariables::firstName(
            recipients.empty() ? std::nullopt : std::optional<EmailAddress>(recipients.front())),
        .date = QLocale().toString(QDate::currentDate(), QLocale::LongFormat).toStdString(),
        .senderAccount = selected().email,
    };
    // A subject of blanks counts as not typed. A template without a subject leaves the field
    // alone, and one already typed is never replaced.
    if (subject().trimmed().isEmpty() && !chosen.subject.isEmpty()) {
        setSubject(QString::fromStdString(TemplateVariables::render(chosen.subject.toStdString(), context)));
    }
    const QString body = QString::fromStdString(TemplateVariables::render(chosen.body.toStdString(), context));
    // A template whose rendered body is empty leaves the selected text in place instead of
    // deleting it.
    if (!body.isEmpty()) {
        cursor.removeSelectedText();
        document_->insert(cursor, RichBody::fromText(body.toStdString()));
    }
}

// Plain text mode takes the same path and then flattens the result, so tags never show up as text.
void ComposeSession::pasteHtml(QTextCursor& cursor, const QString& html)
{
    RichBody body = ComposeDocument::fromPastedHtml(html);
    if (controller_->isPlain()) {
        body = RichBody::fromText(body.text());
    }
    cursor.removeSelectedText();
    document_->insert(cursor, body);
}

void ComposeSession::pasteImage(QTextCursor& cursor, const QImage& image)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    // Encoding comes before any change to the document, so an image that is null or cannot be
    // written as PNG leaves the selection untouched.
    if (image.isNull() || !image.save(&buffer, "PNG")) {
        return;
    }
    const auto* first = reinterpret_cast<const std::byte*>(data.constData());
    // Without a key: the next save adopts it as an inline image of the draft.
    RichBody piece;
    // The image takes up one character of the body's text, which is why the run carries the
    // placeholder character as well as the picture.
    piece.paragraphs.push_back({{RichBody::Run{.text = std::string(RichBody::imageCharacter),
                                    .image = RichBody::Image{std::nullopt, "", Bytes(first, first + data.size())}}},
        false});
    cursor.removeSelectedText();
    document_->insert(cursor, piece);
}

// Translates the controller's states into the session's own enum, so users of this header don't
// need the controller's.
ComposeSession::SaveState ComposeSession::saveState() const
{
    switch (controller_->saveState()) {
    case ComposeController::SaveState::saved:
        return SaveState::saved;
    case ComposeController::SaveState::failed:
        return SaveState::failed;
    case ComposeController::SaveState::idle:
        break;
    }
    return SaveState::idle;
}

QString ComposeSession::errorKey() const
{
    return text(controller_->errorKey().value_or(""));
}

// A key is translated only if it is in this list, which also lets the translation tools find it; a
// new error key has to be added here. An unknown key is shown as it is, and no error gives an
// empty key, which matches nothing and returns empty text.
QString ComposeSession::errorText() const
{
    // The keys the session and its controller report.
    static const char* const keys[] = {QT_TRID_NOOP("compose.error.link"), QT_TRID_NOOP("compose.error.attachment"),
        QT_TRID_NOOP("compose.error.invalidRecipients"), QT_TRID_NOOP("compose.error.internationalRecipient"),
        QT_TRID_NOOP("compose.error.noRecipients"),
        QT_TRID_NOOP("compose.error.save"), QT_TRID_NOOP("compose.error.sender"),
        QT_TRID_NOOP("compose.error.schedulePast")};
    const std::string key = controller_->errorKey().value_or("");
    for (const char* known : keys) {
        if (key == known) {
            // What qtTrId does, for a key that is not a literal at this call.
            return QCoreApplication::translate(nullptr, known);
        }
    }
    return text(key);
}

bool ComposeSession::isSending() const
{
    return controller_->isSending();
}

bool ComposeSession::confirmWarning() const
{
    return controller_->confirmWarning();
}

void ComposeSession::dismissWarning()
{
    controller_->dismissWarning();
}

bool ComposeSession::attachmentReminder() const
{
    return controller_->attachmentReminder();
}

void ComposeSession::dismissAttachmentReminder()
{
    controller_->dismissAttachmentReminder();
}

// Sets the choice and no more: the message goes out with the next send().
void ComposeSession::sendWithoutAttachment()
{
    controller_->setIgnoreMissingAttachment();
}

// Reads the setting on each call, so a changed delay also applies to windows already open.
int ComposeSession::undoSeconds() const
{
    return static_cast<int>(UndoSendSetting::seconds(services_->numberSetting(UndoSendSetting::key)));
}

// The time is set before sending because the controller holds it as state. After a refused send it
// stays there until the next call overwrites it.
bool ComposeSession::send(bool confirmed, std::optional<std::chrono::system_clock::time_point> at)
{
    // A send-later time chosen earlier never goes with a plain send.
    controller_->setScheduledAt(at);
    return controller_->send(confirmed);
}

std::optional<int> ComposeSession::followUpDays() const
{
    return controller_->followUpDays();
}

void ComposeSession::setFollowUpDays(std::optional<int> days)
{
    controller_->setFollowUpDays(days);
}

// Follows the current selection, so the answer can differ after select().
std::int64_t ComposeSession::accountId() const
{
    return controller_->selected().accountId;
}

// Can run twice, since the destructor calls it again after an explicit close or discard.
void ComposeSession::close()
{
    controller_->close();
}

void ComposeSession::discard()
{
    controller_->discard();
}

bool ComposeSession::finished() const
{
    return controller_->closed();
}

}  // namespace corvane
