#pragma once

#include <QByteArray>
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

// The image as PNG; nothing when it cannot be encoded (a null image, for one).
std::optional<QByteArray> png(const QImage& image);

}  // namespace corvane::SnapshotImage
