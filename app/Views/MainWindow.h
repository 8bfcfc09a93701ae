#pragma once

#include <QMainWindow>
#include <QString>

#include <optional>

namespace corvane {

// The main window; while the database cannot be opened it shows why instead of mail.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    explicit MainWindow(std::optional<QString> databaseError, QWidget* parent = nullptr);
};

}  // namespace corvane
