#pragma once

#include "App/Compose/ComposeDocument.h"
#include "Compose/ComposeServices.h"

#include <QObject>
#include <QString>

#include <functional>

namespace corvane {

// The compose session's editor over a ComposeDocument: reports the user's edits, which change
// the text, and nothing else: format-only changes (an adopted image's key, the user's bold) and
// the program's own loads and swaps are not edits.
class EditorDocument : public QObject, public ComposeEditor {
    Q_OBJECT

public:
    // `edited` is called after each edit; `cursor` gives where images go (the view's cursor).
    EditorDocument(ComposeDocument& document, std::function<void()> edited, std::function<QTextCursor()> cursor = {});

    RichBody body() const override;
    void setBody(const RichBody& body) override;
    void setImage(std::size_t ordinal, const RichBody::Image& image) override;
    void insertImage(const RichBody::Image& image, int width, int height) override;

private:
    void contentsChanged();
    QTextCursor cursor() const;

    ComposeDocument& document_;
    std::function<void()> edited_;
    std::function<QTextCursor()> cursor_;
    QString text_;
    bool quiet_ = false;
};

}  // namespace corvane
