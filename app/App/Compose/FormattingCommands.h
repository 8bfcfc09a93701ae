#pragma once

#include <QString>
#include <QTextCursor>

class QTextDocument;

namespace corvane::FormattingCommands {

// The format bar's commands on the compose editor's document. Each works on the editor's cursor:
// on its selection, or with a caret on its typing format only, and each change of the text is one
// undo step. They return whether the text changed, which the caller reports as an edit; plain
// text mode is the caller's to check.

enum class Trait { bold, italic };
enum class Line { underline, strikethrough };
enum class LinkResult { unchanged, changed, invalid };

// A selection that wholly has the trait loses it; any other selection gets it all over.
bool toggleTrait(QTextCursor& cursor, Trait trait);
// The selection's first character decides whether the line goes or comes.
bool toggleLine(QTextCursor& cursor, Line line);
// Links the selection to the link field's text (blank text removes links); nothing without a
// selection, and nothing but invalid for a text that is no http, https or mailto link.
LinkResult setLink(QTextCursor& cursor, const QString& text);
// Makes the selection's paragraphs list items with a marker, or, when its first paragraph is one
// already, plain paragraphs without their markers.
bool toggleList(QTextCursor& cursor);
// For plain text: no bold, italic, underline, strikethrough or links left anywhere; marks, lists
// and images stay. One undo step, not an edit.
void stripFormatting(QTextDocument& document);

}  // namespace corvane::FormattingCommands
