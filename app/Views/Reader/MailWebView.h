#pragma once

#include "Views/DesignTokens.h"

#include <QWebEngineView>

class QMenu;

namespace corvane {

class CIDSchemeHandler;
class MailWebPage;
class MessageSchemeHandler;
class RemoteLoadBlocker;

// The one kind of web view that shows mail HTML (the reader, printing and the reader self-test all
// use it): over an off-the-record profile of its own that keeps nothing, with page script,
// plugins, local-file access, DNS prefetch and full screen off, unknown URL schemes refused unless
// clicked (and then decided by the page's navigation policy), every request checked by its
// remote-load guard, inline parts served by the given handler and the document by its own. Its
// context menu never offers to open, download, reload, navigate, inspect or save.
//
// GUI thread.
class MailWebView : public QWebEngineView {
    Q_OBJECT

public:
    // Without a guard the view shows no document (see showDocument()). The handler is not owned
    // and must outlive the view.
    MailWebView(RemoteLoadBlocker* guard, CIDSchemeHandler* inlineParts, QWidget* parent = nullptr);
    // The page goes before its profile.
    ~MailWebView() override;

    MailWebPage* mailPage() const noexcept { return page_; }
    // Whether a remote-load guard was installed; a view without one shows no document.
    bool isGuarded() const noexcept { return guarded_; }

    // Shows the document, served by the view's own scheme handler under a new address; false, and
    // nothing loads, when the view has no remote-load guard. A shown view stays hidden until the
    // document has been read (before its images), or its load ends.
    bool showDocument(const QString& html);
    // The document's colours for the appearance: the page background, and the document's
    // "prefers-color-scheme" rules, which the engine cannot switch for one page, turned on or off
    // by the view's own script. Kept across documents.
    void setAppearance(DesignTokens::Appearance appearance);
    DesignTokens::Appearance appearance() const noexcept { return appearance_; }

    // Takes the removed actions out of a menu of this view.
    void trim(QMenu& menu) const;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void applyAppearance();
    void reveal();

    QWebEngineProfile* profile_;
    MessageSchemeHandler* documents_;
    const bool guarded_;
    MailWebPage* page_ = nullptr;
    quint64 generation_ = 0;
    // Hidden by showDocument() until the document has been read.
    bool held_ = false;
    DesignTokens::Appearance appearance_ = DesignTokens::Appearance::light;
};

}  // namespace corvane
