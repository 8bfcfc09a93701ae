/*
 * Edits the session's document in place and sends whatever is pasted or dropped to the session or
 * into the text. Local files take precedence over every other format, in pasting and in dragging
 * alike. The session's paste methods work on a copy of the editor's cursor, which is then set back
 * on the editor. The context menu is the standard one, with spelling replacements put in front
 * when the word under the pointer is misspelled.
 */
#include "Views/Compose/ComposeEditor.h"

#include "App/Compose/ComposeSession.h"
#include "Views/Compose/SpellHighlighter.h"

#include <QContextMenuEvent>
#include <QDropEvent>
#include <QImage>
#include <QMenu>
#include <QMimeData>
#include <QTextDocument>

namespace corvane {

ComposeEditor::ComposeEditor(ComposeSession& session, QWidget* parent)
    : QTextEdit(parent)
    , session_(session)
{
    // Replaces the editor's own document, so it must come before the margin, undo and spelling
    // setup; those would otherwise apply to the document being dropped.
    setDocument(&session.document());
    document()->setDocumentMargin(12);
    setUndoRedoEnabled(true);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setFrameShape(QFrame::NoFrame);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setAccessibleName(qtTrId("compose.body"));
    // Lets the session ask for the cursor at the moment it needs it. It receives a copy, so moving
    // that copy does not move the visible one.
    session.setEditorCursor([this] { return textCursor(); });
    spelling_ = new SpellHighlighter(document());
    updateMode();
}

void ComposeEditor::updateMode()
{
    setAcceptRichText(!session_.isPlain());
}

QStringList ComposeEditor::files(const QMimeData* source)
{
    QStringList paths;
    for (const QUrl& url : source->urls()) {
        if (url.isLocalFile()) {
            paths.push_back(url.toLocalFile());
        }
    }
    return paths;
}

bool ComposeEditor::canInsertFromMimeData(const QMimeData* source) const
{
    return !files(source).isEmpty() || source->hasImage() || QTextEdit::canInsertFromMimeData(source);
}

// The order of the tests decides what is used when the data carries several formats. Copied files
// often come with their paths as text, so files are tried first. In plain mode the image and HTML
// branches are skipped: a passage copied from a web page, with both HTML and text, goes in as its
// text.
void ComposeEditor::insertFromMimeData(const QMimeData* source)
{
    if (const QStringList paths = files(source); !paths.isEmpty()) {
        session_.addFiles(paths, true);
        return;
    }
    QTextCursor cursor = textCursor();
    if (source->hasImage() && !session_.isPlain()) {
        session_.pasteImage(cursor, qvariant_cast<QImage>(source->imageData()));
    } else if (source->hasHtml() && !session_.isPlain()) {
        session_.pasteHtml(cursor, source->html());
    } else if (source->hasText()) {
        cursor.insertText(source->text());
    }
    // textCursor() returned a copy, so the new position has to be handed back for the caret to
    // follow the inserted content.
    setTextCursor(cursor);
    ensureCursorVisible();
}

void ComposeEditor::dragEnterEvent(QDragEnterEvent* event)
{
    if (!files(event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
        return;
    }
    QTextEdit::dragEnterEvent(event);
}

void ComposeEditor::dragMoveEvent(QDragMoveEvent* event)
{
    // Answered in the same way as on entering, so the base class does not get to decide about
    // files while the pointer moves.
    if (!files(event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
        return;
    }
    QTextEdit::dragMoveEvent(event);
}

void ComposeEditor::dropEvent(QDropEvent* event)
{
    const QStringList paths = files(event->mimeData());
    if (paths.isEmpty()) {
        QTextEdit::dropEvent(event);
        return;
    }
    // The files go where they were dropped.
    setTextCursor(cursorForPosition(event->position().toPoint()));
    // addFiles() is given no position; the drop point is kept only in the cursor set just above.
    session_.addFiles(paths, true);
    event->acceptProposedAction();
}

void ComposeEditor::contextMenuEvent(QContextMenuEvent* event)
{
    // The caller owns the standard menu. exec() below blocks until it is closed, so the menu and
    // the actions parented to it last as long as they are needed.
    std::unique_ptr<QMenu> menu(createStandardContextMenu(event->pos()));
    // A misspelled word under the pointer offers its replacements first.
    QTextCursor word = cursorForPosition(event->pos());
    word.select(QTextCursor::WordUnderCursor);
    if (spelling_->misspelled(word.selectedText())) {
        // Everything is inserted before this one action, so the suggestions keep their order and
        // the separator ends up between them and the standard entries. On an empty menu this is
        // null, and inserting before null appends.
        QAction* first = menu->actions().value(0);
        const QStringList suggestions = spelling_->suggestions(word.selectedText());
        for (const QString& suggestion : suggestions) {
            QAction* replace = new QAction(suggestion, menu.get());
            // The lambda keeps its own cursor with the word selected, so insertText() replaces the
            // word wherever the caret is. It is mutable because inserting changes that copy.
            connect(replace, &QAction::triggered, this, [this, word, suggestion]() mutable {
                word.insertText(suggestion);
                setTextCursor(word);
            });
            menu->insertAction(first, replace);
        }
        if (suggestions.isEmpty()) {
            QAction* none = new QAction(qtTrId("compose.spelling.none"), menu.get());
            none->setEnabled(false);
            menu->insertAction(first, none);
        }
        menu->insertSeparator(first);
    }
    menu->exec(event->globalPos());
}

}  // namespace corvane
