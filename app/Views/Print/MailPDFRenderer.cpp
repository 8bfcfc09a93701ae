/*
 * Turns a list of HTML pages into one PDF, one page after another, without blocking. render stores
 * the run's state and starts renderNext, which loads the next page into a fresh hidden web view;
 * printLoaded prints it, collects the bytes and queues renderNext again. Once no page is pending,
 * the parts are joined. Success and failure both end in finish, which clears the state and reports
 * the result.
 */
#include "Views/Print/MailPDFRenderer.h"

#include "Views/DesignTokens.h"
#include "Views/Reader/CIDSchemeHandler.h"
#include "Views/Reader/MailWebPage.h"
#include "Views/Reader/MailWebView.h"
#include "Views/Reader/RemoteLoadBlocker.h"

#include <QLocale>
#include <QPageSize>
#include <QPointer>

#include <utility>

namespace corvane {

namespace {

// The width the page is laid out at before printing; printing fits it to the paper's width.
constexpr int layoutHeight = 800;

const char* describe(MailPDFRenderer::Failure::Case which)
{
    return which == MailPDFRenderer::Failure::Case::loadFailed ? "the page did not load"
                                                               : "the page could not be printed";
}

}  // namespace

MailPDFRenderer::Failure::Failure(Case which)
    : std::runtime_error(describe(which))
    , which_(which)
{
}

MailPDFRenderer::MailPDFRenderer(QObject* parent)
    : QObject(parent)
    , noInlineParts_(new CIDSchemeHandler(
          [](const QString&, std::function<void(std::optional<InlineImage>)> reply) { reply(std::nullopt); }, this))
{
}

MailPDFRenderer::~MailPDFRenderer() = default;

// Used both to size the view and to print. The margins are in points: A4 is 595 wide, which leaves
// 595 - 80 = 515 for the content.
QPageLayout MailPDFRenderer::pageLayout()
{
    const bool inches = QLocale::system().measurementSystem() == QLocale::ImperialUSSystem;
    return QPageLayout(QPageSize(inches ? QPageSize::Letter : QPageSize::A4), QPageLayout::Portrait,
        QMarginsF(40, 40, 40, 40), QPageLayout::Point);
}

// Replaces the state of any earlier run, so start the next one only after `done` has been called.
// With an empty list `done` runs before this method returns.
void MailPDFRenderer::render(std::vector<PrintablePage> pages, PdfJoin::Info info, Done done)
{
    pending_.assign(std::make_move_iterator(pages.begin()), std::make_move_iterator(pages.end()));
    printed_.clear();
    info_ = std::move(info);
    done_ = std::move(done);
    renderNext();
}

void MailPDFRenderer::renderNext()
{
    if (view_) {
        // Deleted later, from the event loop, because the view's own signal or callback may still
        // be running.
        view_.release()->deleteLater();
    }
    if (pending_.empty()) {
        try {
            finish(AsyncResult<QByteArray>::success(PdfJoin::join(printed_, info_)));
        } catch (const PdfJoin::Malformed&) {
            finish(AsyncResult<QByteArray>::failure(std::make_exception_ptr(Failure(Failure::Case::printFailed))));
        }
        return;
    }
    // Moved out first, since pop_front destroys the element.
    const PrintablePage page = std::move(pending_.front());
    pending_.pop_front();
    view_ = std::make_unique<MailWebView>(RemoteLoadBlocker::shared(page.allowRemote), noInlineParts_);
    // Printed on light paper whatever the desktop's appearance; never put on screen.
    view_->setAppearance(DesignTokens::Appearance::light);
    view_->setAttribute(Qt::WA_DontShowOnScreen);
    const QPageLayout layout = pageLayout();
    view_->resize(layout.paintRect(QPageLayout::Point).toRect().width(), layoutHeight);
    // Connected before the document is shown, so the signal cannot be missed, and for one shot, so
    // that a further load signal does not print the page twice.
    connect(
        view_->page(), &QWebEnginePage::loadFinished, this, &MailPDFRenderer::printLoaded, Qt::SingleShotConnection);
    view_->showDocument(page.html);
}

void MailPDFRenderer::printLoaded(bool ok)
{
    if (!ok) {
        finish(AsyncResult<QByteArray>::failure(std::make_exception_ptr(Failure(Failure::Case::loadFailed))));
        return;
    }
    view_->page()->printToPdf(
        [this, guard = QPointer<MailPDFRenderer>(this)](const QByteArray& pdf) {
            // The result arrives later. The guard is tested first, because view_ may be read only
            // while the renderer still exists.
            if (!guard || !view_) {
                return;
            }
            // Also catches an empty result; a single failed page ends the whole run.
            if (!pdf.startsWith("%PDF-")) {
                finish(AsyncResult<QByteArray>::failure(std::make_exception_ptr(Failure(Failure::Case::printFailed))));
                return;
            }
            printed_.push_back(pdf);
            // Not from inside the engine's callback: the view goes next.
            QMetaObject::invokeMethod(this, &MailPDFRenderer::renderNext, Qt::QueuedConnection);
        },
        pageLayout());
}

void MailPDFRenderer::finish(const AsyncResult<QByteArray>& result)
{
    pending_.clear();
    printed_.clear();
    if (view_) {
        view_.release()->deleteLater();
    }
    // Emptied before the call, so the callback runs once per run and may itself start a new
    // render.
    if (Done done = std::exchange(done_, nullptr)) {
        done(result);
    }
}

}  // namespace corvane
