#include "Views/PlainLabel.h"

namespace corvane {

PlainLabel::PlainLabel(QWidget* parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
}

PlainLabel::PlainLabel(const QString& text, QWidget* parent)
    : QLabel(parent)
{
    // The format first: the text is never read as markup, not even once.
    setTextFormat(Qt::PlainText);
    setText(text);
}

}  // namespace corvane
