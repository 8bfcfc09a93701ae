/*
 * Stands between the compose session and the text document and decides which document changes
 * count as edits. Every contentsChanged signal is compared with the raw text last seen, so a
 * change of format alone is passed over, while setBody() silences the signal and then takes the
 * loaded text as the new baseline.
 */
#include "App/Compose/EditorDocument.h"

#include <QTextCursor>

namespace corvane {

EditorDocument::EditorDocument(
    ComposeDocument& document, std::function<void()> edited, std::function<QTextCursor()> cursor)
    : document_(document)
    , edited_(std::move(edited))
    , cursor_(std::move(cursor))
    , text_(document.toRawText())
{
    connect(&document_, &QTextDocument::contentsChanged, this, &EditorDocument::contentsChanged);
}

RichBody EditorDocument::body() const
{
    return document_.body();
}

void EditorDocument::setBody(const RichBody& body)
{
    quiet_ = true;
    document_.setBody(body);
    quiet_ = false;
    // Without this new baseline, the first format-only change after a load would differ from the
    // old text and be reported as an edit.
    text_ = document_.toRawText();
}

void EditorDocument::setImage(std::size_t ordinal, const RichBody::Image& image)
{
    document_.setImage(ordinal, image);
}

void EditorDocument::insertImage(const RichBody::Image& image, int, int)
{
    // The document sizes the image from its bytes, at most 480 wide.
    RichBody piece;
    piece.paragraphs.push_back({{RichBody::Run{.text = std::string(RichBody::imageCharacter), .image = image}}, false});
    piece.paragraphs.push_back({{RichBody::Run{}}, false});
    QTextCursor at = cursor();
    // The image replaces what is selected, as typing would. quiet_ stays off, so the insertion is
    // reported as an edit.
    at.removeSelectedText();
    document_.insert(at, piece);
}

void EditorDocument::contentsChanged()
{
    if (quiet_) {
        return;
    }
    const QString text = document_.toRawText();
    if (text == text_) {
        return;
    }
    text_ = text;
    if (edited_) {
        edited_();
    }
}

QTextCursor EditorDocument::cursor() const
{
    if (cursor_) {
        return cursor_();
    }
    QTextCursor end(&document_);
    end.movePosition(QTextCursor::End);
    return end;
}

}  // namespace corvane
