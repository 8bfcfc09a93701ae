#include "Views/Reader/MailWebView.h"

#include "Privacy/HTMLSanitizer.h"
#include "Views/Reader/CIDSchemeHandler.h"
#include "Views/Reader/MailWebPage.h"
#include "Views/Reader/MessageSchemeHandler.h"
#include "Views/Reader/ReaderSchemes.h"
#include "Views/Reader/RemoteLoadBlocker.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>

namespace corvane {

namespace {

QByteArray schemeName(std::string_view name)
{
    return QByteArray(name.data(), static_cast<qsizetype>(name.size()));
}

void lockDown(QWebEngineSettings& settings)
{
    using Setting = QWebEngineSettings;
    for (const Setting::WebAttribute off : {Setting::JavascriptEnabled, Setting::JavascriptCanOpenWindows,
             Setting::JavascriptCanAccessClipboard, Setting::JavascriptCanPaste, Setting::PluginsEnabled,
             Setting::LocalStorageEnabled, Setting::LocalContentCanAccessFileUrls,
             Setting::LocalContentCanAccessRemoteUrls, Setting::DnsPrefetchEnabled, Setting::FullScreenSupportEnabled,
             Setting::HyperlinkAuditingEnabled, Setting::ScreenCaptureEnabled, Setting::WebGLEnabled,
             Setting::AllowRunningInsecureContent, Setting::AllowGeolocationOnInsecureOrigins,
             Setting::AllowWindowActivationFromJavaScript, Setting::ErrorPageEnabled, Setting::PdfViewerEnabled,
             Setting::AutoLoadIconsForPage, Setting::TouchIconsEnabled, Setting::NavigateOnDropEnabled}) {
        settings.setAttribute(off, false);
    }
    settings.setAttribute(Setting::PlaybackRequiresUserGesture, true);
    // Schemes the engine does not load itself (mailto, tel, any other) are refused unless the user
    // clicked; a click reaches the page's navigation policy, which cancels it and hands only mailto
    // and tel to the link handler, so the engine never opens one itself. Refusing them all would
    // drop every mailto click before the policy sees it.
    settings.setUnknownUrlSchemePolicy(Setting::AllowUnknownUrlSchemesFromUserInteraction);
}

// Runs in the application's own world, which page script (switched off anyway) cannot see. The
// engine decides "prefers-color-scheme" for the whole process, so each such rule of the document
// is rewritten to match the appearance; its original text is kept to switch back.
QString appearanceScript(bool dark)
{
    return QStringLiteral(R"JS((function (dark) {
  const wanted = dark ? 'dark' : 'light';
  function walk(rules) {
    for (const rule of rules) {
      if (rule.media) {
        if (rule.__corvaneMedia === undefined) rule.__corvaneMedia = rule.media.mediaText;
        const original = rule.__corvaneMedia;
        if (/prefers-color-scheme/i.test(original)) {
          rule.media.mediaText = original.replace(/\(\s*prefers-color-scheme\s*:\s*(dark|light)\s*\)/gi,
            (match, scheme) => scheme.toLowerCase() === wanted ? '(min-width: 0px)' : '(max-width: -1px)');
        }
      }
      if (rule.cssRules) walk(rule.cssRules);
    }
  }
  for (const sheet of document.styleSheets) {
    try { walk(sheet.cssRules); } catch (e) {}
  }
  if (document.documentElement) document.documentElement.style.colorScheme = wanted;
})(%1))JS")
        .arg(dark ? QStringLiteral("true") : QStringLiteral("false"));
}

// Set as the page's title, in the application's own world, once the document has been read.
const QString documentReadTitle = QStringLiteral("corvane-document-read");

QWebEngineScript documentReadScript()
{
    QWebEngineScript script;
    script.setName(documentReadTitle);
    script.setInjectionPoint(QWebEngineScript::DocumentReady);
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    script.setRunsOnSubFrames(false);
    script.setSourceCode(QStringLiteral("document.title = '%1';").arg(documentReadTitle));
    return script;
}

}  // namespace

MailWebView::MailWebView(RemoteLoadBlocker* guard, CIDSchemeHandler* inlineParts, QWidget* parent)
    : QWebEngineView(parent)
    , profile_(new QWebEngineProfile(this))
    , documents_(new MessageSchemeHandler(profile_))
    , guarded_(guard != nullptr)
{
    // A profile without a storage name is off the record: no cookies, cache or storage survive
    // the view, and none are shared with another view.
    profile_->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    profile_->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    profile_->setSpellCheckEnabled(false);
    lockDown(*profile_->settings());
    if (guard) {
        profile_->setUrlRequestInterceptor(guard);
    }
    profile_->installUrlSchemeHandler(schemeName(HTMLSanitizer::cidScheme), inlineParts);
    profile_->installUrlSchemeHandler(schemeName(ReaderSchemes::messageScheme), documents_);

    // Made only now, so no request of the page can come before the guard.
    page_ = new MailWebPage(profile_, this);
    lockDown(*page_->settings());
    setPage(page_);
    setAccessibleName(qtTrId("reader.body.accessibility"));
    // The document reaches the page 64 KB at a time, and a page on screen lays out all it has
    // after each piece: a large newsletter took twice as long shown as hidden.
    page_->scripts().insert(documentReadScript());
    connect(page_, &QWebEnginePage::titleChanged, this, [this](const QString& title) {
        if (title == documentReadTitle) {
            reveal();
            applyAppearance();
        }
    });
    connect(page_, &QWebEnginePage::loadFinished, this, [this] {
        reveal();
        applyAppearance();
    });
}

MailWebView::~MailWebView()
{
    // The page uses its profile until it is gone.
    delete page_;
}

bool MailWebView::showDocument(const QString& html)
{
    if (!guarded_) {
        return false;
    }
    QUrl address;
    address.setScheme(QString::fromLatin1(schemeName(ReaderSchemes::messageScheme)));
    address.setPath(QStringLiteral("message/%1").arg(++generation_));
    documents_->setDocument(address, html.toUtf8());
    // A view its owner hid stays as it is; any other is held, including one not shown yet.
    const bool hiddenByOwner = isHidden() && testAttribute(Qt::WA_WState_ExplicitShowHide) && !held_;
    if (!hiddenByOwner) {
        held_ = true;
        hide();
    }
    page_->loadDocument(address);
    return true;
}

void MailWebView::reveal()
{
    if (held_) {
        held_ = false;
        show();
    }
}

void MailWebView::setAppearance(DesignTokens::Appearance appearance)
{
    appearance_ = appearance;
    applyAppearance();
}

void MailWebView::applyAppearance()
{
    const bool dark = appearance_ == DesignTokens::Appearance::dark;
    page_->setBackgroundColor(DesignTokens::color(CVColor::bgCanvas, appearance_));
    page_->runJavaScript(appearanceScript(dark), QWebEngineScript::ApplicationWorld);
}

void MailWebView::trim(QMenu& menu) const
{
    for (const QWebEnginePage::WebAction action : MailWebPage::removedActions()) {
        menu.removeAction(page_->action(action));
    }
}

void MailWebView::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = createStandardContextMenu();
    trim(*menu);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    if (menu->actions().isEmpty()) {
        delete menu;
        return;
    }
    menu->popup(event->globalPos());
}

}  // namespace corvane
