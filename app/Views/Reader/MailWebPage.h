#pragma once

#include <QUrl>
#include <QWebEnginePage>

#include <functional>
#include <span>

namespace corvane {

// The page of a message web view: it shows the document its view hands it and goes nowhere else.
// Every navigation and new-window request goes through NavigationPolicy; a link the user clicked
// whose scheme may be opened reaches the link handler, and the page itself stays put. No window
// is ever created, no download is ever kept, and the actions that would open, download, reload,
// navigate, inspect or save do nothing even when triggered by a key.
//
// GUI thread.
class MailWebPage : public QWebEnginePage {
    Q_OBJECT

public:
    using OpenLink = std::function<void(const QUrl&)>;

    MailWebPage(QWebEngineProfile* profile, QObject* parent);

    // The handler of the next clicked link; none drops links.
    void setOpenLink(OpenLink openLink);
    // Loads the document at that address: the one navigation the page lets through.
    void loadDocument(const QUrl& address);

    // The actions that never run, and that the context menu leaves out.
    static std::span<const WebAction> removedActions();
    static bool isRemoved(WebAction action);

    void triggerAction(WebAction action, bool checked = false) override;

signals:
    // A navigation the page refused (its address), or "new-window:" and the address of a window it
    // did not open.
    void navigationRefused(const QString& what);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;
    // The page's messages (the content-security policy's refusals among them) are the message's
    // business, not the program's log.
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int, const QString&) override { }

private:
    void newWindowRequested(QWebEngineNewWindowRequest& request);
    // Gives a clicked link to the handler once the engine's call has returned.
    void handOver(const QUrl& url);

    OpenLink openLink_;
    // The address loadDocument() is loading until the page has let it through.
    QUrl pendingDocument_;
};

}  // namespace corvane
