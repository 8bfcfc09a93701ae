#include "Views/MainWindow.h"

#include "Views/DatabaseErrorView.h"
#include "Views/UpdateNoticeBar.h"

#include <QCoreApplication>
#include <QVBoxLayout>

namespace corvane {

MainWindow::MainWindow(const std::optional<DatabaseFailure>& databaseFailure, QWidget* parent)
    : QMainWindow(parent)
    , updateNotice_(new UpdateNoticeBar(this))
{
    resize(defaultSize);
    auto* frame = new QWidget(this);
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(QMargins());
    column->setSpacing(0);
    if (databaseFailure) {
        auto* errorView = new DatabaseErrorView(*databaseFailure, frame);
        connect(errorView, &DatabaseErrorView::quitRequested, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        column->addWidget(errorView, 1);
    } else {
        // The mailbox columns take this place once they exist.
        column->addStretch(1);
    }
    column->addWidget(updateNotice_);
    setCentralWidget(frame);
}

void MainWindow::showUpdateNotice(const UpdateFeed::CheckResult& result)
{
    updateNotice_->present(result);
}

}  // namespace corvane
