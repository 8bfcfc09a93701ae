#pragma once

#include <QString>

namespace corvane {

// The tooltip text that shows `text` as written. Qt reads a tooltip as markup whenever it might be
// rich text, so a sender, a subject or a file name could turn bold or load a local image
// ("<img src=...>"): such a text is escaped, in a paragraph that keeps its spaces and line breaks.
// Any other text Qt shows as it is, and so it stays. Every tooltip of the views that is not a
// localisation key is made here.
QString plainToolTip(const QString& text);

}  // namespace corvane
