#pragma once

#include <QLabel>

namespace corvane {

// A label that shows its text as written, never as markup: a name or subject from a message
// cannot make it bold, add a link or load a local image ("<img src=...>"). The views make every
// label that may show data this way. GUI thread.
class PlainLabel : public QLabel {
public:
    explicit PlainLabel(QWidget* parent = nullptr);
    explicit PlainLabel(const QString& text, QWidget* parent = nullptr);
};

}  // namespace corvane
