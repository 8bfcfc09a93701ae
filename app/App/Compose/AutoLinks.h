#pragma once

#include <QObject>

class QTextDocument;

namespace corvane {

// Links written addresses as the user types: once a word is finished (a blank, a line break or
// punctuation after it), a web or mail address in it becomes a link, in the same undo step as the
// typing that finished it. Only words the edit touched are looked at, and a link already there
// is kept.
class AutoLinks : public QObject {
    Q_OBJECT

public:
    explicit AutoLinks(QTextDocument& document, QObject* parent = nullptr);

private:
    void contentsChange(int position, int removed, int added);

    QTextDocument& document_;
    bool applying_ = false;
};

}  // namespace corvane
