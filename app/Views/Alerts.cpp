#include "Views/Alerts.h"

#include <QGuiApplication>
#include <QMessageBox>

namespace corvane::Alerts {

QMessageBox* warning(const QString& text, const QString& detail, QWidget* parent)
{
    auto* box = new QMessageBox(
        QMessageBox::Warning, QGuiApplication::applicationDisplayName(), text, QMessageBox::NoButton, parent);
    box->setTextFormat(Qt::PlainText);
    box->setInformativeText(detail);
    return box;
}

}  // namespace corvane::Alerts
