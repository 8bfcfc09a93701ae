/*
 * Renders widgets to images off screen, under a palette that does not depend on the desktop, and
 * encodes them as PNG.
 */
#include "Views/SelfTest/SnapshotImage.h"

#include <QApplication>
#include <QBuffer>
#include <QStyle>
#include <QWidget>

namespace corvane::SnapshotImage {

LightPalette::LightPalette()
    : previous_(QApplication::palette())
{
    QApplication::setPalette(QApplication::style()->standardPalette());
}

LightPalette::~LightPalette()
{
    QApplication::setPalette(previous_);
}

QImage draw(QWidget& widget, int width)
{
    widget.setAttribute(Qt::WA_DontShowOnScreen);
    widget.setAutoFillBackground(true);
    widget.setFixedWidth(width);
    widget.show();
    // Gives -1 for a widget whose height does not depend on its width; the size hint is used then.
    const int height = widget.heightForWidth(width);
    widget.resize(width, height > 0 ? height : widget.sizeHint().height());
    // Lets pending layout and resize events run before the grab.
    QApplication::processEvents();
    return widget.grab().toImage();
}

std::optional<DiagnosticOutput::Unwritten> savePNG(const QImage& image, const QString& path)
{
    // Encoded in memory first, so a failed encoding leaves an existing file at the path untouched.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (image.isNull() || !buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) {
        return DiagnosticOutput::Unwritten{.path = path, .reason = QStringLiteral("bilden kunde inte ritas")};
    }
    return DiagnosticOutput::write(path, bytes);
}

}  // namespace corvane::SnapshotImage
