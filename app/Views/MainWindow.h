#pragma once

#include "App/DatabaseFailure.h"
#include "Updates/UpdateFeed.h"

#include <QMainWindow>

#include <optional>

namespace corvane {

class UpdateNoticeBar;

// The main window. While the database cannot be opened it shows only why, instead of mail.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    static constexpr QSize defaultSize{1200, 760};

    explicit MainWindow(const std::optional<DatabaseFailure>& databaseFailure, QWidget* parent = nullptr);

    void showUpdateNotice(const UpdateFeed::CheckResult& result);

private:
    UpdateNoticeBar* updateNotice_;
};

}  // namespace corvane
