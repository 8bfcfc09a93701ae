#pragma once

#include <QSizeF>
#include <QTextEdit>

#include <memory>

namespace corvane {

// A line of plain text from a message that wraps at word boundaries and, where one word is wider
// than the room it has (a long number, an address), anywhere inside it. Unlike a word-wrapped
// QLabel, whose minimum width is its longest word, it asks for no more width than a few
// characters, so no text of a message can widen its window. It is as tall as its text at the
// width it is given, selectable with the mouse, never scrolls and never interprets markup.
// GUI thread.
class WrappingText : public QTextEdit {
    Q_OBJECT

public:
    WrappingText(const QString& text, QWidget* parent);

    QString text() const { return toPlainText(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void changeEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    // The size of the text laid out at that width (-1: unwrapped) with this widget's font and
    // wrapping, in a document of its own kept until the text or the font changes: layouts ask
    // for heights at many widths on every resize.
    QSizeF measured(int width) const;

    mutable std::unique_ptr<QTextDocument> measure_;
};

}  // namespace corvane
