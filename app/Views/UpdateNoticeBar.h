#pragma once

#include "App/Updates/UpdateFeed.h"

#include <QFrame>

class QLabel;

namespace corvane {

// The result of an update check at the foot of the main window: a newer version with a link to
// read about it, or, after a check the user asked for, that there is none or that the check
// failed. It stays until dismissed or replaced.
class UpdateNoticeBar : public QFrame {
    Q_OBJECT

public:
    explicit UpdateNoticeBar(QWidget* parent = nullptr);

    void present(const UpdateFeed::CheckResult& result);

private:
    QLabel* text_;
    QLabel* link_;
};

}  // namespace corvane
