#include "Storage/AppDatabase.h"
#include "Views/MainWindow.h"

#include <QApplication>

#include <memory>
#include <optional>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("app.corvane"));
    QApplication::setApplicationName(QStringLiteral("Corvane"));

    std::shared_ptr<corvane::AppDatabase> database;
    std::optional<QString> databaseError;
    try {
        database = corvane::AppDatabase::open(corvane::StorageLocation::applicationSupport());
    } catch (const std::exception& error) {
        databaseError = QString::fromStdString(error.what());
    }

    corvane::MainWindow window(databaseError);
    window.show();
    return QApplication::exec();
}
