#pragma once

#include <QTextEdit>

namespace corvane {

class ComposeSession;
class SpellHighlighter;

// The message body's editor: the session's document with a 12-point inset, wrapped at the
// window's width, undo on. Files pasted or dropped on it become the draft's files (images inline
// where the body is rich); pasted HTML keeps only basic formatting and pasted image data becomes
// an inline image. Rich text is accepted exactly when the draft is not plain. Misspelled words are
// underlined, and the context menu offers their replacements. GUI thread.
class ComposeEditor : public QTextEdit {
    Q_OBJECT

public:
    explicit ComposeEditor(ComposeSession& session, QWidget* parent = nullptr);

    // Follows the session's plain text mode.
    void updateMode();

protected:
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // Paths of the local files among the data; empty when there is none.
    static QStringList files(const QMimeData* source);

    ComposeSession& session_;
    SpellHighlighter* spelling_;
};

}  // namespace corvane
