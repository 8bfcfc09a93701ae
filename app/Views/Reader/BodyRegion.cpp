/*
 * Shows a message body on one of three stacked pages: web view, plain text or download state.
 * show() picks the page from the content and fills it. The plain and state pages are built once
 * and reused, while the web view is made by showWeb() when first needed and deleted as soon as
 * another kind of body is shown. webIdentity_ belongs to the living view and is set and cleared
 * together with it.
 */
#include "Views/Reader/BodyRegion.h"

#include "Views/DesignTokens.h"
#include "Views/PlainLabel.h"
#include "Views/Reader/SecureMailWebView.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace corvane {

namespace {

constexpr int padding = 24;

}  // namespace

BodyRegion::BodyRegion(std::function<void()> retry, QWidget* parent)
    : QWidget(parent)
    , pages_(new QStackedWidget(this))
    , webPage_(new QWidget(pages_))
{
    setObjectName(QStringLiteral("readerBody"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pages_);

    auto* webLayout = new QVBoxLayout(webPage_);
    webLayout->setContentsMargins(0, 0, 0, 0);
    // The order of the addWidget() calls fixes the page numbers show() uses: web 0, plain text 1,
    // state 2. A page inserted between them would shift those after it.
    pages_->addWidget(webPage_);

    auto* plainPage = new QWidget(pages_);
    auto* plainLayout = new QVBoxLayout(plainPage);
    plainLayout->setContentsMargins(padding, padding, padding, padding);
    plainLayout->setSpacing(12);
    plainNote_ = new PlainLabel(plainPage);
    plainNote_->setObjectName(QStringLiteral("readerPlainNote"));
    QPalette secondary = plainNote_->palette();
    secondary.setColor(QPalette::WindowText, DesignTokens::color(CVColor::textSecondary));
    plainNote_->setPalette(secondary);
    plainLayout->addWidget(plainNote_);
    plain_ = new QPlainTextEdit(plainPage);
    plain_->setObjectName(QStringLiteral("readerPlainText"));
    plain_->setReadOnly(true);
    plain_->setFrameShape(QFrame::NoFrame);
    // Set after read-only mode, which brings its own flags; the text can be selected with mouse or
    // keyboard but not edited.
    plain_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    plainLayout->addWidget(plain_, 1);
    pages_->addWidget(plainPage);

    auto* statePage = new QWidget(pages_);
    auto* stateLayout = new QVBoxLayout(statePage);
    stateLayout->setContentsMargins(padding, padding, padding, padding);
    stateLayout->setSpacing(8);
    state_ = new PlainLabel(statePage);
    state_->setObjectName(QStringLiteral("readerBodyState"));
    state_->setPalette(secondary);
    state_->setWordWrap(true);
    stateLayout->addWidget(state_);
    auto* progress = new QProgressBar(statePage);
    // An empty range makes the bar a busy indicator, as the download's progress is not known here.
    progress->setRange(0, 0);
    progress->setMaximumWidth(160);
    loading_ = progress;
    stateLayout->addWidget(progress);
    auto* retryButton = new QPushButton(qtTrId("reader.retry"), statePage);
    retryButton->setObjectName(QStringLiteral("readerRetry"));
    // The callback is moved into the connection and not kept elsewhere. It must be callable, since
    // a click calls it without a check.
    connect(retryButton, &QPushButton::clicked, this, std::move(retry));
    retry_ = retryButton;
    stateLayout->addWidget(retryButton, 0, Qt::AlignLeft);
    stateLayout->addStretch(1);
    pages_->addWidget(statePage);
}

void BodyRegion::show(BodyPresentation::Content content, const std::optional<Web>& web, const std::string& plainText)
{
    using Content = BodyPresentation::Content;
    content_ = content;
    // HTML content without a Web also drops the view, which leaves page 0 blank instead of showing
    // the previous message.
    if (content != Content::html || !web) {
        // The old message's page goes with it: nothing of it stays loaded behind another body.
        delete webView_;
        webView_ = nullptr;
        webIdentity_.clear();
    }
    switch (content) {
    case Content::html:
        if (web) {
            showWeb(*web);
        }
        pages_->setCurrentIndex(0);
        return;
    case Content::plainText:
    case Content::plainAfterRefusal: {
        const QString text = QString::fromStdString(plainText);
        // Setting the text again would lose the reader's selection and scroll position, so an
        // unchanged text is left alone.
        if (plain_->toPlainText() != text) {
            plain_->setPlainText(text);
        }
        plainNote_->setText(BodyPresentation::text(content));
        // The note's text is set for both plain contents, but it is seen only when plain text
        // stands in for refused HTML.
        plainNote_->setVisible(content == Content::plainAfterRefusal);
        pages_->setCurrentIndex(1);
        return;
    }
    case Content::failed:
    case Content::loading:
    case Content::notDownloaded:
    case Content::noPlainText:
        // These four share one page and differ in the text and in what stands below it: the retry
        // button after a failure, the busy bar while loading, nothing for the other two.
        state_->setText(BodyPresentation::text(content));
        retry_->setVisible(content == Content::failed);
        loading_->setVisible(content == Content::loading);
        pages_->setCurrentIndex(2);
        return;
    }
}

// Updates the view in place while the identity is unchanged, and otherwise replaces it. Only the
// HTML and the link handler reach an existing view; blockRemote and loadInlineImage are taken at
// construction, so a change in either needs a new identity to have any effect.
void BodyRegion::showWeb(const Web& web)
{
    if (webView_ && webIdentity_ == web.identity) {
        webView_->update(web.html, web.openLink);
        return;
    }
    // Deleting a widget also takes it out of its layout, so webPage_ never holds two views. On
    // first use the pointer is null and this does nothing.
    delete webView_;
    webView_ = new SecureMailWebView(
        SecureMailWebView::Content{
            .html = web.html,
            .blockRemote = web.blockRemote,
            .loadInlineImage = web.loadInlineImage,
            .openLink = web.openLink,
        },
        webPage_);
    webView_->setObjectName(QStringLiteral("readerWebView"));
    webPage_->layout()->addWidget(webView_);
    webIdentity_ = web.identity;
}

}  // namespace corvane
