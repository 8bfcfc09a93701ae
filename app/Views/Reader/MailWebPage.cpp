/*
 * Confines a mail page to the one document it was told to load. loadDocument() records the
 * address, and acceptNavigationRequest() lets the policy compare each navigation with it; new
 * windows take a similar path through newWindowRequested(). A link the policy wants opened goes to
 * handOver(), which calls the handler on a later turn of the event loop. Refusals, downloads
 * included, are reported through navigationRefused().
 */
#include "Views/Reader/MailWebPage.h"

#include "App/Reader/NavigationPolicy.h"

#include <QWebEngineDownloadRequest>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineProfile>

#include <algorithm>
#include <array>

namespace corvane {

namespace {

using Kind = NavigationPolicy::Navigation::Kind;

Kind kindOf(QWebEnginePage::NavigationType type)
{
    switch (type) {
    case QWebEnginePage::NavigationTypeLinkClicked:
        return Kind::linkClicked;
    case QWebEnginePage::NavigationTypeTyped:
        return Kind::typed;
    case QWebEnginePage::NavigationTypeFormSubmitted:
        return Kind::formSubmitted;
    case QWebEnginePage::NavigationTypeBackForward:
        return Kind::backForward;
    case QWebEnginePage::NavigationTypeReload:
        return Kind::reload;
    case QWebEnginePage::NavigationTypeRedirect:
        return Kind::redirect;
    case QWebEnginePage::NavigationTypeOther:
        return Kind::other;
    }
    // Reached only for a value outside the cases above, which is then treated as the least
    // specific kind.
    return Kind::other;
}

// The single list behind both triggerAction() and removedActions(), so an action added here stops
// running and is reported as removed at the same time.
constexpr std::array removed{
    QWebEnginePage::Back,
    QWebEnginePage::Forward,
    QWebEnginePage::Reload,
    QWebEnginePage::ReloadAndBypassCache,
    QWebEnginePage::OpenLinkInThisWindow,
    QWebEnginePage::OpenLinkInNewWindow,
    QWebEnginePage::OpenLinkInNewTab,
    QWebEnginePage::OpenLinkInNewBackgroundTab,
    QWebEnginePage::DownloadLinkToDisk,
    QWebEnginePage::DownloadImageToDisk,
    QWebEnginePage::DownloadMediaToDisk,
    QWebEnginePage::InspectElement,
    QWebEnginePage::ViewSource,
    QWebEnginePage::SavePage,
};

}  // namespace

MailWebPage::MailWebPage(QWebEngineProfile* profile, QObject* parent)
    : QWebEnginePage(profile, parent)
{
    connect(this, &QWebEnginePage::newWindowRequested, this, &MailWebPage::newWindowRequested);
    // The profile is this page's alone; a download it was asked for is never kept.
    connect(profile, &QWebEngineProfile::downloadRequested, this, [this](QWebEngineDownloadRequest* download) {
        download->cancel();
        emit navigationRefused(download->url().toString(QUrl::FullyEncoded));
    });
    connect(this, &QWebEnginePage::fullScreenRequested, this,
        [](QWebEngineFullScreenRequest request) { request.reject(); });
    // Every permission a document asks for is denied without asking the user.
    connect(this, &QWebEnginePage::featurePermissionRequested, this,
        [this](const QUrl& origin, Feature feature) { setFeaturePermission(origin, feature, PermissionDeniedByUser); });
}

void MailWebPage::setOpenLink(OpenLink openLink)
{
    openLink_ = std::move(openLink);
}

void MailWebPage::loadDocument(const QUrl& address)
{
    // Must be set before load(), whose navigation request is recognised by this address.
    pendingDocument_ = address;
    load(address);
}

std::span<const QWebEnginePage::WebAction> MailWebPage::removedActions()
{
    return removed;
}

bool MailWebPage::isRemoved(WebAction action)
{
    return std::find(removed.begin(), removed.end(), action) != removed.end();
}

void MailWebPage::triggerAction(WebAction action, bool checked)
{
    if (!isRemoved(action)) {
        QWebEnginePage::triggerAction(action, checked);
    }
}

bool MailWebPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    // The empty check keeps an empty URL from passing as the document when nothing is pending. For
    // a document at A, the first request for A counts as its own; once that is let through, the
    // next request for A does not.
    const bool ownDocument = !pendingDocument_.isEmpty() && url == pendingDocument_;
    const NavigationPolicy::Decision decision = NavigationPolicy::decide(
        {.url = url, .kind = kindOf(type), .mainFrame = isMainFrame, .newWindow = false, .ownDocument = ownDocument});
    if (decision.allow) {
        // Only once: a later reload or refresh of the same address is the page acting by itself.
        pendingDocument_.clear();
        return true;
    }
    // Handing a link over does not let the page follow it: the request is still refused, and
    // navigationRefused() is emitted for opened links too.
    if (decision.openLink) {
        handOver(url);
    }
    emit navigationRefused(url.toString(QUrl::FullyEncoded));
    return false;
}

void MailWebPage::handOver(const QUrl& url)
{
    // On a later turn: the handler may ask the user, and whatever happens meanwhile (the page
    // deleted with its message) must not happen inside the engine's call.
    if (openLink_) {
        // Handler and address are copied into the call, so a later setOpenLink() does not affect
        // this click. The call is queued on the page and is dropped if the page is deleted first.
        QMetaObject::invokeMethod(this, [openLink = openLink_, url] { openLink(url); }, Qt::QueuedConnection);
    }
}

QWebEnginePage* MailWebPage::createWindow(WebWindowType)
{
    // Null tells the engine that there is no page to put a new window in.
    return nullptr;
}

void MailWebPage::newWindowRequested(QWebEngineNewWindowRequest& request)
{
    // A link aimed at a new window is a link click like any other; the window is never made.
    const NavigationPolicy::Decision decision = NavigationPolicy::decide({.url = request.requestedUrl(),
        .kind = request.isUserInitiated() ? Kind::linkClicked : Kind::other,
        .mainFrame = true,
        .newWindow = true,
        .ownDocument = false});
    if (decision.openLink) {
        handOver(request.requestedUrl());
    }
    emit navigationRefused(QStringLiteral("new-window:") + request.requestedUrl().toString(QUrl::FullyEncoded));
}

}  // namespace corvane
