#pragma once

#include "App/Reader/InlineImage.h"

#include <QSet>
#include <QString>
#include <QUrl>
#include <QWebEngineUrlSchemeHandler>

namespace corvane {

// Serves a message's inline parts to its web view for "corvane-cid:" addresses (the sanitiser
// rewrites every "cid:" reference to them): the loader is asked for the percent-decoded content
// id, and only the image types below are ever answered; anything else fails as not found. A
// request the engine stopped while the loader worked gets no answer at all.
//
// GUI thread; the loader answers there too. One handler may serve several views.
class CIDSchemeHandler : public QWebEngineUrlSchemeHandler {
    Q_OBJECT

public:
    explicit CIDSchemeHandler(InlineImageLoader load, QObject* parent = nullptr);

    void requestStarted(QWebEngineUrlRequestJob* job) override;

    // "image/png", "image/jpeg", "image/jpg", "image/gif", "image/webp", "image/bmp", "image/tiff",
    // "image/heic": no SVG, which can carry script and links.
    static const QSet<QString>& allowedTypes();
    // Whether a part of that type, compared in lower case, is answered.
    static bool serves(const QString& mimeType);
    // The text after "corvane-cid:", percent-decoded; empty when an escape is invalid.
    static QString contentId(const QString& address);

private:
    const InlineImageLoader load_;
};

}  // namespace corvane
