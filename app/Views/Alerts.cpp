#include "Views/Alerts.h"

#include <QGuiApplication>
#include <QLabel>

namespace corvane::Alerts {

QMessageBox* message(QMessageBox::Icon icon, const QString& title, const QString& text, QWidget* parent)
{
    // The format before the text, so it is never read as markup, not even once.
    auto* box = new QMessageBox(icon, title, QString(), QMessageBox::NoButton, parent);
    box->setTextFormat(Qt::PlainText);
    box->setText(text);
    return box;
}

QMessageBox* warning(const QString& text, const QString& detail, QWidget* parent)
{
    QMessageBox* box = message(QMessageBox::Warning, QGuiApplication::applicationDisplayName(), text, parent);
    box->setInformativeText(detail);
    // The box makes the label of the detail itself, reading markup unless told otherwise.
    if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))) {
        label->setTextFormat(Qt::PlainText);
    }
    return box;
}

}  // namespace corvane::Alerts
