#include "Views/MainWindow.h"

#include <QLabel>

namespace corvane {

MainWindow::MainWindow(std::optional<QString> databaseError, QWidget* parent)
    : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Corvane"));
    resize(1100, 720);
    if (databaseError) {
        auto* message = new QLabel(this);
        message->setObjectName(QStringLiteral("databaseError"));
        message->setAlignment(Qt::AlignCenter);
        message->setWordWrap(true);
        message->setText(QStringLiteral("Corvane could not open its mail database.\n\n%1").arg(*databaseError));
        setCentralWidget(message);
    }
}

}  // namespace corvane
