#pragma once

#include "App/AsyncResult.h"
#include "App/Print/PdfJoin.h"
#include "App/Print/PrintablePage.h"

#include <QByteArray>
#include <QObject>
#include <QPageLayout>

#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace corvane {

class CIDSchemeHandler;
class MailWebView;

// Turns printable pages into one PDF without showing anything: each page is loaded into the
// reader's locked-down web view (remote loads blocked unless the page allows remote images, no
// inline part served: printable pages carry their images), printed to PDF on light paper with
// 40-point margins, and the results are joined in order. One renderer serves one request.
//
// GUI thread.
class MailPDFRenderer : public QObject {
    Q_OBJECT

public:
    // Why a render failed.
    class Failure : public std::runtime_error {
    public:
        enum class Case { loadFailed, printFailed };
        explicit Failure(Case which);
        Case which() const noexcept { return which_; }

    private:
        Case which_;
    };

    using Done = std::function<void(const AsyncResult<QByteArray>&)>;

    explicit MailPDFRenderer(QObject* parent = nullptr);
    ~MailPDFRenderer() override;

    // Renders the pages one after another and answers once with the joined PDF, whose information
    // holds exactly `info`; no pages give a PDF without pages. The first failure ends the render.
    void render(std::vector<PrintablePage> pages, PdfJoin::Info info, Done done);

    // The paper of the system's locale (Letter where the locale measures in inches, else A4),
    // portrait, margins of 40 points.
    static QPageLayout pageLayout();

private:
    void renderNext();
    void printLoaded(bool ok);
    void finish(const AsyncResult<QByteArray>& result);

    std::deque<PrintablePage> pending_;
    std::vector<QByteArray> printed_;
    PdfJoin::Info info_;
    Done done_;
    CIDSchemeHandler* noInlineParts_;
    std::unique_ptr<MailWebView> view_;
};

}  // namespace corvane
