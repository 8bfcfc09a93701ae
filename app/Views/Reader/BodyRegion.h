#pragma once

#include "App/Reader/BodyPresentation.h"
#include "App/Reader/InlineImage.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <string>

class QLabel;
class QPlainTextEdit;
class QStackedWidget;

namespace corvane {

class SecureMailWebView;

// The body of the message the reader shows: the sanitised HTML in the secure web view, the plain
// text (under a note when the HTML could not be shown safely), or the state of its download with a
// retry after a failure. The web view is kept while the message and its remote-content choice stay
// the same, so a new rendering of the same message never reloads it needlessly. GUI thread.
class BodyRegion : public QWidget {
    Q_OBJECT

public:
    struct Web {
        // Which message and permission the view is for: another one makes a new view.
        QString identity;
        QString html;
        bool blockRemote = true;
        InlineImageLoader loadInlineImage;
        std::function<void(const QUrl&)> openLink;
    };

    explicit BodyRegion(std::function<void()> retry, QWidget* parent = nullptr);

    // `web` only for html, `plainText` only for the plain contents.
    void show(BodyPresentation::Content content, const std::optional<Web>& web, const std::string& plainText);

    BodyPresentation::Content content() const noexcept { return content_; }
    // The view of the HTML body, or nothing.
    SecureMailWebView* webView() const noexcept { return webView_; }
    QPlainTextEdit* plainText() const noexcept { return plain_; }

private:
    void showWeb(const Web& web);

    BodyPresentation::Content content_ = BodyPresentation::Content::notDownloaded;
    QStackedWidget* pages_;
    QWidget* webPage_;
    SecureMailWebView* webView_ = nullptr;
    QString webIdentity_;
    QLabel* plainNote_;
    QPlainTextEdit* plain_;
    QLabel* state_;
    QWidget* retry_;
    QWidget* loading_;
};

}  // namespace corvane
