#include "Views/WrappingText.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QTextDocument>
#include <QWheelEvent>

#include <cmath>
#include <memory>

namespace corvane {

namespace {

// The narrowest it asks to be, in average characters.
constexpr int minimumCharacters = 4;

}  // namespace

WrappingText::WrappingText(const QString& text, QWidget* parent)
    : QTextEdit(parent)
{
    setReadOnly(true);
    setAcceptRichText(false);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Never the focused widget: a focused text edit counts as typing, which would switch off the
    // main window's single-key shortcuts. Selected text is copied from the context menu.
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    document()->setDocumentMargin(0);
    // Drawn on whatever it stands on, as a label is.
    QPalette clear = palette();
    clear.setColor(QPalette::Base, Qt::transparent);
    setPalette(clear);
    viewport()->setAutoFillBackground(false);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setPlainText(text);
    connect(this, &QTextEdit::textChanged, this, [this] { measure_.reset(); });
}

QSizeF WrappingText::measured(int width) const
{
    if (!measure_) {
        // A copy: the shown document keeps the width of the view it is in.
        measure_ = std::make_unique<QTextDocument>();
        measure_->setDefaultFont(font());
        measure_->setDocumentMargin(0);
        measure_->setDefaultTextOption(document()->defaultTextOption());
        measure_->setPlainText(toPlainText());
    }
    measure_->setTextWidth(width);
    return measure_->size();
}

int WrappingText::heightForWidth(int width) const
{
    return static_cast<int>(std::ceil(measured(std::max(1, width)).height()));
}

QSize WrappingText::sizeHint() const
{
    // The width of its longest line unwrapped.
    const int width = static_cast<int>(std::ceil(measured(-1).width()));
    return {width, heightForWidth(width)};
}

QSize WrappingText::minimumSizeHint() const
{
    const int width = fontMetrics().averageCharWidth() * minimumCharacters;
    return {width, fontMetrics().height()};
}

void WrappingText::changeEvent(QEvent* event)
{
    QTextEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        measure_.reset();
        updateGeometry();
    }
}

void WrappingText::wheelEvent(QWheelEvent* event)
{
    // It never scrolls, so the view it stands in does.
    event->ignore();
}

}  // namespace corvane
