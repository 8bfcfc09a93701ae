#pragma once

#include <QByteArray>
#include <QUrl>
#include <QWebEngineUrlSchemeHandler>

namespace corvane {

// Serves the one document its view shows, under an address of the message scheme, so a message of
// any size reaches the page (setHtml refuses documents above 2 MB). Any other address of the
// scheme fails as not found. GUI thread; one per view.
class MessageSchemeHandler : public QWebEngineUrlSchemeHandler {
    Q_OBJECT

public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;

    void setDocument(const QUrl& address, QByteArray html);

    void requestStarted(QWebEngineUrlRequestJob* job) override;

private:
    QUrl address_;
    QByteArray html_;
};

}  // namespace corvane
