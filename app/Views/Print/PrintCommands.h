#pragma once

#include "App/Print/PrintScope.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>

class QWidget;

namespace corvane {

class PrintPreparation;

// Printing a message or its conversation, and saving it as a PDF: the pages are prepared, rendered
// off screen and joined into one PDF, which goes to the print dialog or, atomically, to the file
// the user chose. While one request is being prepared another is ignored. A failure is logged and
// shown in one alert.
//
// GUI thread.
class PrintCommands : public QObject {
    Q_OBJECT

public:
    // What the user sees; tests replace them.
    struct Dialogs {
        // The file to export to, suggested by name; empty when the user cancelled.
        std::function<QString(const QString& suggestedName)> choosePDF;
        // Hands the PDF to the print dialog under the job title.
        std::function<void(const QByteArray& pdf, const QString& title)> print;
        std::function<void()> showFailure;
    };

    PrintCommands(PrintPreparation& preparation, Dialogs dialogs, QObject* parent = nullptr);

    // The system's dialogs, over `window`.
    static Dialogs systemDialogs(QWidget* window);

    void printMessage(std::int64_t messageId, PrintScope scope);
    void exportPDF(std::int64_t messageId, PrintScope scope);

signals:
    // An export has been written (for tests and the status line).
    void exported(const QString& path);

private:
    // Renders the request's pages with `info` and hands the PDF on; ends the request in any outcome.
    void render(std::int64_t messageId, PrintScope scope, const QString& title,
        std::function<void(const QByteArray&)> use, const char* failureLog);
    void fail(const char* failureLog, std::exception_ptr error);

    PrintPreparation& preparation_;
    Dialogs dialogs_;
};

}  // namespace corvane
