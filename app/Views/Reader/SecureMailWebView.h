#pragma once

#include "App/Reader/InlineImage.h"

#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>

namespace corvane {

class CIDSchemeHandler;
class MailWebView;

// Where the reader shows a message's sanitised HTML: a MailWebView that serves the message's
// inline parts from the loader and hands clicked links to the link handler. Whether remote content
// is blocked and the loader are fixed when it is made; a host that changes either makes a new one.
// Loading the same HTML again never reloads, so the page keeps its scroll position and selection.
//
// GUI thread.
class SecureMailWebView : public QWidget {
    Q_OBJECT

public:
    using OpenLink = std::function<void(const QUrl&)>;

    struct Content {
        QString html;
        bool blockRemote = true;
        InlineImageLoader loadInlineImage;
        OpenLink openLink;
    };

    explicit SecureMailWebView(Content content, QWidget* parent = nullptr);
    // The web view goes before the inline-part handler its profile serves from.
    ~SecureMailWebView() override;

    // Takes the link handler for the next click, and loads the HTML unless it is the one loaded.
    void update(const QString& html, OpenLink openLink);

    MailWebView* webView() const noexcept { return webView_; }
    // The HTML last handed to the view.
    const QString& loadedHTML() const noexcept { return loadedHTML_; }

private:
    void load(const QString& html);

    OpenLink openLink_;
    CIDSchemeHandler* inlineParts_;
    MailWebView* webView_;
    QString loadedHTML_;
};

}  // namespace corvane
