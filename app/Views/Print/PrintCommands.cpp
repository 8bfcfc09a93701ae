/*
 * Carries a print or export request from message id to output: the title is fetched first, then
 * the pages, which an off-screen renderer joins into one PDF for the request's own callback to
 * print or write. Each step hands over to the next through a callback. The shared preparation
 * object is the gate between requests: begin() claims it, and end() has to follow on success and
 * failure alike. Errors from rendering, printing and writing meet in fail().
 */
#include "Views/Print/PrintCommands.h"

#include "App/Print/PrintPreparation.h"
#include "Platform/FileNames.h"
#include "Platform/Log.h"
#include "Views/Alerts.h"
#include "Views/Print/MailPDFRenderer.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPainter>
#include <QPdfDocument>
#include <QPrintDialog>
#include <QPrinter>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <utility>

namespace corvane {

namespace {

constexpr std::string_view logCategory = "print";

// Draws each page of the PDF onto the printer, scaled down to fit its page.
void printPages(const QByteArray& pdf, QPrinter& printer)
{
    // The document is loaded by file name, so the PDF has to be on disk, and flushed: bytes still
    // in the write buffer would be missing from what is read back. The file is removed on leaving
    // scope, after the document declared below it is gone.
    QTemporaryFile file;
    if (!file.open() || file.write(pdf) != pdf.size() || !file.flush()) {
        throw MailPDFRenderer::Failure(MailPDFRenderer::Failure::Case::printFailed);
    }
    QPdfDocument document;
    if (document.load(file.fileName()) != QPdfDocument::Error::None) {
        throw MailPDFRenderer::Failure(MailPDFRenderer::Failure::Case::printFailed);
    }
    QPainter painter;
    if (!painter.begin(&printer)) {
        throw MailPDFRenderer::Failure(MailPDFRenderer::Failure::Case::printFailed);
    }
    const QRect target = painter.viewport();
    for (int page = 0; page < document.pageCount(); ++page) {
        if (page > 0) {
            printer.newPage();
        }
        const QSizeF points = document.pagePointSize(page);
        // Points become printer pixels at resolution / 72. A page of 612 x 792 points at 600 dpi
        // needs 5100 x 6600 pixels; on a paintable area of 4900 x 6400 the factors are 0.961 and
        // 0.970, and the smaller one wins, giving 4900 x 6341. The cap of 1.0 keeps small pages
        // from being enlarged.
        const double scale = std::min(1.0,
            std::min(target.width() / (points.width() * printer.resolution() / 72.0),
                target.height() / (points.height() * printer.resolution() / 72.0)));
        const QSize pixels = (points * printer.resolution() / 72.0 * scale).toSize();
        painter.drawImage(QRect(target.topLeft(), pixels), document.render(page, pixels));
    }
    painter.end();
}

}  // namespace

// The preparation is held by reference and must outlive this object. choosePDF and print are
// called without a check, so they have to be set; only showFailure may be empty.
PrintCommands::PrintCommands(PrintPreparation& preparation, Dialogs dialogs, QObject* parent)
    : QObject(parent)
    , preparation_(preparation)
    , dialogs_(std::move(dialogs))
{
}

PrintCommands::Dialogs PrintCommands::systemDialogs(QWidget* window)
{
    return Dialogs{
        .choosePDF =
            [window](const QString& suggestedName) {
                const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
                QFileDialog dialog(window, qtTrId("print.exportPDF"), folder + QLatin1Char('/') + suggestedName,
                    QStringLiteral("PDF (*.pdf)"));
                dialog.setAcceptMode(QFileDialog::AcceptSave);
                dialog.setDefaultSuffix(QStringLiteral("pdf"));
                if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
                    return QString();
                }
                return dialog.selectedFiles().front();
            },
        .print =
            [window](const QByteArray& pdf, const QString& title) {
                QPrinter printer(QPrinter::HighResolution);
                printer.setDocName(title);
                QPrintDialog dialog(&printer, window);
                if (dialog.exec() == QDialog::Accepted) {
                    printPages(pdf, printer);
                }
            },
        .showFailure =
            [window] {
                QMessageBox* alert = Alerts::warning(qtTrId("print.failed"), QString(), window);
                alert->setObjectName(QStringLiteral("printFailedAlert"));
                alert->addButton(QMessageBox::Ok);
                alert->exec();
                alert->deleteLater();
            },
    };
}

void PrintCommands::printMessage(std::int64_t messageId, PrintScope scope)
{
    if (!preparation_.begin()) {
        return;
    }
    preparation_.printTitle(messageId, this, [this, messageId, scope](const QString& title) {
        render(
            messageId, scope, title,
            [this, title](const QByteArray& pdf) {
                // The preparation is over once the dialog shows.
                preparation_.end();
                // printPages() reports its errors by throwing; they become an alert here instead
                // of escaping from the callback.
                try {
                    dialogs_.print(pdf, title);
                } catch (...) {
                    fail("Utskriften kunde inte förberedas: ", std::current_exception());
                }
            },
            "Utskriften kunde inte förberedas: ");
    });
}

void PrintCommands::exportPDF(std::int64_t messageId, PrintScope scope)
{
    // This only looks at the gate, since the user may still cancel the file dialog. begin() is
    // tried once a path is there, so a cancelled export leaves nothing to end, and one overtaken
    // by another request while the dialog was open is dropped.
    if (preparation_.isPreparingPrint()) {
        return;
    }
    preparation_.printTitle(messageId, this, [this, messageId, scope](const QString& title) {
        const QString path
            = dialogs_.choosePDF(QString::fromStdString(safeFilename(title.toStdString())) + QStringLiteral(".pdf"));
        if (path.isEmpty() || !preparation_.begin()) {
            return;
        }
        render(
            messageId, scope, title,
            [this, path](const QByteArray& pdf) {
                // Written beside the target and renamed over it: never a half-written file.
                QSaveFile file(path);
                // commit() does the rename. If a step fails, the uncommitted file is discarded and
                // an existing target stays as it was.
                if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size() || !file.commit()) {
                    fail("PDF-exporten misslyckades: ",
                        std::make_exception_ptr(MailPDFRenderer::Failure(MailPDFRenderer::Failure::Case::printFailed)));
                    return;
                }
                emit exported(path);
            },
            "PDF-exporten misslyckades: ");
    });
}

void PrintCommands::render(std::int64_t messageId, PrintScope scope, const QString& title,
    std::function<void(const QByteArray&)> use, const char* failureLog)
{
    preparation_.pages(
        messageId, scope, this, [this, title, use = std::move(use), failureLog](std::vector<PrintablePage> pages) {
            auto* renderer = new MailPDFRenderer(this);
            renderer->render(std::move(pages), PdfJoin::Info{.title = title, .creator = QStringLiteral("Corvane")},
                [this, renderer, use, failureLog](const AsyncResult<QByteArray>& pdf) {
                    // The renderer is what calls this function, so it must not be deleted on the
                    // spot.
                    renderer->deleteLater();
                    if (pdf.succeeded()) {
                        use(pdf.value());
                    } else {
                        fail(failureLog, pdf.error());
                    }
                    // A successful export has no end() other than this one.
                    preparation_.end();
                });
        });
}

void PrintCommands::fail(const char* failureLog, std::exception_ptr error)
{
    Log::error(logCategory, failureLog + Log::describe(error));
    // Ended before the alert, because the system's alert blocks until it is dismissed.
    preparation_.end();
    if (dialogs_.showFailure) {
        dialogs_.showFailure();
    }
}

}  // namespace corvane
