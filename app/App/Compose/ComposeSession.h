#pragma once

#include "App/Compose/FormattingCommands.h"
#include "App/Settings/StoredTexts.h"
#include "CoreModel/Account.h"
#include "CoreModel/Identity.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTextCursor>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QImage;
class QTextDocument;

namespace corvane {

class ComposeController;
class ComposeDocument;
class EditorDocument;
class AutoLinks;
class SessionBackend;

// One file of the message being written, as its window shows it.
struct ComposeAttachment {
    QString id;
    QString filename;
    std::int64_t size = 0;
    // Opening it could run code.
    bool risky = false;
    // Its file is gone: the message cannot be sent until it is removed.
    bool missing = false;
};

// A chosen sender that is not the one the message is expected to go from.
struct SenderWarningText {
    // The warning, naming the expected address.
    QString text;
    QString expected;
};

// The editing state of one compose window, in the application's terms: the draft's header fields,
// its body as an editable document, its files, its save state and its commands. Changes go to the
// compose controller, which saves them a moment later through a store that writes on a worker.
// `changed()` follows every change of what it shows; `closed()` when a send or a discard ended it.
//
// Lives on the GUI thread. Destroying it closes the draft (saving or discarding it) if nothing
// did yet.
class ComposeSession : public QObject {
    Q_OBJECT

public:
    enum class SaveState { idle, saved, failed };
    using Trait = FormattingCommands::Trait;
    using Line = FormattingCommands::Line;

    ComposeSession(std::unique_ptr<SessionBackend> services, QObject* parent = nullptr);
    ~ComposeSession() override;

    // False when the draft could not be opened; such a session is not handed out.
    bool valid() const { return controller_ != nullptr; }
    std::int64_t draftId() const;
    // The body, for the editor view, and where in it images go: the editor's cursor.
    QTextDocument& document();
    void setEditorCursor(std::function<QTextCursor()> cursor) { cursor_ = std::move(cursor); }

    QString to() const;
    QString cc() const;
    QString bcc() const;
    QString subject() const;
    void setTo(const QString& text);
    void setCc(const QString& text);
    void setBcc(const QString& text);
    void setSubject(const QString& text);
    bool showCc() const;
    bool showBcc() const;
    void revealCc();
    void revealBcc();

    const std::vector<Account>& accounts() const;
    const std::vector<Identity>& identities() const;
    const Identity& selected() const;
    const std::optional<Identity>& expected() const;
    std::optional<Account> account(const Identity& identity) const;
    void select(const Identity& identity);
    std::optional<SenderWarningText> senderWarning() const;

    bool isPlain() const;
    // Switching to plain text strips bold, italic, lines and links from the body.
    void setPlain(bool plain);
    // Each works on the editor's cursor (see FormattingCommands); nothing in plain text mode.
    void toggleTrait(QTextCursor& cursor, Trait trait);
    void toggleLine(QTextCursor& cursor, Line line);
    void toggleList(QTextCursor& cursor);
    // Fills in the template: its subject when none is typed yet, and its body as plain text at the
    // cursor, which ends after it; variables take the first To recipient's first name, today's
    // date and the sender's address.
    void insertTemplate(QTextCursor& cursor, const TemplateText& chosen);
    // A text that is no usable link shows "compose.error.link".
    void setLink(QTextCursor& cursor, const QString& text);

    std::vector<ComposeAttachment> attachments() const;
    std::int64_t totalAttachmentBytes() const;
    // Files copied into the draft: images inline at the editor's cursor when `inlineInText` and
    // the body is rich, anything else as attachments.
    void addFiles(const QStringList& paths, bool inlineInText);
    void removeAttachment(const QString& id);
    // What the editor pastes at its cursor that is no file: HTML reduced to basic formatting
    // (plain text in plain text mode), and image data, which becomes an inline image.
    void pasteHtml(QTextCursor& cursor, const QString& html);
    void pasteImage(QTextCursor& cursor, const QImage& image);

    SaveState saveState() const;
    // Empty when there is none.
    QString errorKey() const;
    // The error's text, empty when there is none.
    QString errorText() const;
    bool isSending() const;
    bool confirmWarning() const;
    void dismissWarning();
    bool attachmentReminder() const;
    void dismissAttachmentReminder();
    void sendWithoutAttachment();
    // The undo delay in seconds.
    int undoSeconds() const;

    // True when the message is queued; the window closes then. `at` sends it later, at that time.
    bool send(bool confirmed, std::optional<std::chrono::system_clock::time_point> at = std::nullopt);
    // Days until a follow-up reminder if nobody answers; none for no reminder. Kept for this
    // window only, never with the draft.
    std::optional<int> followUpDays() const;
    void setFollowUpDays(std::optional<int> days);
    // The account of the chosen sender.
    std::int64_t accountId() const;
    // Saves or discards the draft, once.
    void close();
    void discard();
    bool finished() const;

signals:
    void changed();

private:
    void reportFormatting(bool edited);
    QTextCursor editorCursor() const;

    std::unique_ptr<SessionBackend> services_;
    std::unique_ptr<ComposeDocument> document_;
    std::unique_ptr<EditorDocument> editor_;
    std::unique_ptr<ComposeController> controller_;
    std::unique_ptr<AutoLinks> links_;
    std::function<QTextCursor()> cursor_;

};

}  // namespace corvane
