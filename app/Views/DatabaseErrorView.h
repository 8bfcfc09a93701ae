#pragma once

#include "App/DatabaseFailure.h"

#include <QWidget>

namespace corvane {

// Shown instead of mail when the database cannot be opened: what happened, the error's own
// text for diagnosis, and Quit. It offers no retry: only a new start opens the database again.
class DatabaseErrorView : public QWidget {
    Q_OBJECT

public:
    explicit DatabaseErrorView(const DatabaseFailure& failure, QWidget* parent = nullptr);

signals:
    void quitRequested();
};

}  // namespace corvane
