/*
 * Joins a web view to its request blocker, inline-part handler and link handler, and reloads it
 * only when the HTML differs.
 */
#include "Views/Reader/SecureMailWebView.h"

#include "Views/Reader/CIDSchemeHandler.h"
#include "Views/Reader/MailWebPage.h"
#include "Views/Reader/MailWebView.h"
#include "Views/Reader/RemoteLoadBlocker.h"

#include <QVBoxLayout>

namespace corvane {

// inlineParts_ is declared before webView_ and so exists when the web view receives it.
SecureMailWebView::SecureMailWebView(Content content, QWidget* parent)
    : QWidget(parent)
    , openLink_(std::move(content.openLink))
    , inlineParts_(new CIDSchemeHandler(std::move(content.loadInlineImage), this))
    , webView_(new MailWebView(RemoteLoadBlocker::shared(!content.blockRemote), inlineParts_, this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(webView_);
    // Asks for the current handler at each click, so update() takes effect at once.
    webView_->mailPage()->setOpenLink([this](const QUrl& url) {
        if (openLink_) {
            openLink_(url);
        }
    });
    load(content.html);
}

SecureMailWebView::~SecureMailWebView()
{
    // Left to Qt, the children would go in the order they were added, the handler first.
    delete webView_;
}

void SecureMailWebView::update(const QString& html, OpenLink openLink)
{
    // Replaced even when the HTML is the same and nothing is loaded.
    openLink_ = std::move(openLink);
    if (html != loadedHTML_) {
        load(html);
    }
}

void SecureMailWebView::load(const QString& html)
{
    loadedHTML_ = html;
    webView_->showDocument(html);
}

}  // namespace corvane
