#pragma once

#include "App/SelfTest/DiagnosticOutput.h"

#include <QImage>
#include <QPalette>

#include <optional>

class QWidget;

// Drawing views into PNG files for the diagnostic modes. GUI thread, after the application object
// exists.
namespace corvane::SnapshotImage {

// The style's standard palette, which is light, for as long as it lives, whatever the desktop's;
// the one before comes back afterwards.
class LightPalette {
public:
    LightPalette();
    ~LightPalette();
    LightPalette(const LightPalette&) = delete;
    LightPalette& operator=(const LightPalette&) = delete;

private:
    QPalette previous_;
};

// Draws `widget` without showing it on screen, `width` wide and as high as its layout asks for at
// that width, on the window background.
QImage draw(QWidget& widget, int width);

// Writes the image to `path` as PNG, replacing the file whole; nothing when it was written.
std::optional<DiagnosticOutput::Unwritten> savePNG(const QImage& image, const QString& path);

}  // namespace corvane::SnapshotImage
